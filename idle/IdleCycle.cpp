#include "idle/IdleCycle.h"

#include <algorithm>

namespace idle {

IdleCycle::IdleCycle(std::chrono::seconds timeout)
    : m_timeout(timeout)
{
}

State IdleCycle::state() const
{
    if (m_saverRunning)
        return State::SaverRunning;
    if (m_inhibited)
        return State::Inhibited;
    return State::Waiting;
}

Decision IdleCycle::idleBegan(TimePoint now, std::chrono::seconds idleFor)
{
    // A source that says so twice (an X server's cycle, say) does not move
    // the start of the idle time.
    if (!m_idle) {
        m_idle = true;
        m_idleSince = now - idleFor;
    }
    return decide(now);
}

Decision IdleCycle::activity(TimePoint now)
{
    m_idle = false;
    return decide(now);
}

Decision IdleCycle::setInhibited(bool inhibited, TimePoint now)
{
    if (m_inhibited && !inhibited)
        m_countFrom = now;
    m_inhibited = inhibited;
    return decide(now);
}

Decision IdleCycle::saverEnded(TimePoint now)
{
    m_saverRunning = false;
    // Where input ended the saver, the source counts from that input
    // already.
    if (m_idle)
        m_countFrom = now;
    return decide(now);
}

Decision IdleCycle::timerFired(TimePoint now)
{
    return decide(now);
}

Decision IdleCycle::decide(TimePoint now)
{
    if (!m_idle || m_inhibited || m_saverRunning)
        return {};
    const TimePoint from = m_countFrom ? std::max(m_idleSince, *m_countFrom) : m_idleSince;
    const TimePoint due = from + m_timeout;
    if (now < due)
        return { .startSaver = false, .wakeAt = due };
    m_saverRunning = true;
    return { .startSaver = true, .wakeAt = std::nullopt };
}

} // namespace idle
