#pragma once

#include "idle/IdleCycle.h"
#include "idle/SaverProcess.h"

#include <optional>

namespace idle {

class IdleSource;

// The daemon's one loop: the idle source, the saver's end, the end
// signals and the cycle's timer, over poll(). It sleeps in poll() with no
// timeout unless the cycle has asked for a time.
class Daemon {
public:
    Daemon(IdleSource& source, std::chrono::seconds timeout, SaverProcess& saver);

    // Runs until an end signal (status 0, the saver ended first) or until
    // the source is lost (status 1).
    int run();

private:
    void carryOut(const Decision& decision);
    void saverEnded(const SaverEnd& end);

    IdleSource& m_source;
    SaverProcess& m_saver;
    IdleCycle m_cycle;
    std::optional<TimePoint> m_wakeAt;
};

} // namespace idle
