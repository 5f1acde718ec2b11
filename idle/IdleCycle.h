#pragma once

#include <chrono>
#include <optional>

namespace idle {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

enum class State {
    Waiting,
    Inhibited,
    SaverRunning,
};

// What the daemon does after an event: start the saver now, or not; and
// when to call timerFired, if at all. Each decision replaces the one before,
// timer included, so that a daemon keeps at most one timer.
struct Decision {
    bool startSaver = false;
    std::optional<TimePoint> wakeAt;

    bool operator==(const Decision&) const = default;
};

// When the saver starts: once the desktop has been idle for the whole idle
// time, while nothing inhibits it and no saver runs. The idle source says
// when the desktop went idle and when it was used again; the cycle adds
// the rules that a source cannot know of:
//  - a saver that ended, however it ended, starts again only after another
//    whole idle time, even if the source saw no input meanwhile (a saver
//    that could not have the keyboard ends without any);
//  - after the last inhibit ends, a whole idle time passes again before the
//    saver starts;
//  - a source that counts less than the idle time (an X server cannot count
//    past 32767 seconds) is followed by a timer of the daemon's own for the
//    rest.
// The daemon wakes only where one of these rules needs a timer, never while
// the desktop is in use.
class IdleCycle {
public:
    explicit IdleCycle(std::chrono::seconds timeout);

    State state() const;
    std::chrono::seconds timeout() const { return m_timeout; }
    // Whether an inhibit was held at the last change of the inhibits.
    bool inhibited() const { return m_inhibited; }

    // The source says the desktop has been idle for idleFor, up to now.
    Decision idleBegan(TimePoint now, std::chrono::seconds idleFor);
    // The source saw input.
    Decision activity(TimePoint now);
    // Whether any inhibit is held, after a change in the inhibits.
    Decision setInhibited(bool inhibited, TimePoint now);
    // The saver that a decision started has ended, or could not be
    // started at all.
    Decision saverEnded(TimePoint now);
    // The time a decision asked for has come.
    Decision timerFired(TimePoint now);

private:
    Decision decide(TimePoint now);

    std::chrono::seconds m_timeout;
    bool m_idle = false;
    bool m_inhibited = false;
    bool m_saverRunning = false;
    // Since when the source says the desktop is idle.
    TimePoint m_idleSince {};
    // Set where the desktop stayed idle across something that restarts the
    // count (a saver's end, the last inhibit's end): the count starts again
    // from here. Input later than this makes it moot: the source then
    // counts anew itself.
    std::optional<TimePoint> m_countFrom;
};

} // namespace idle
