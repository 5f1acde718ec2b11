/*
 * Implements the idle-polled frame timer over a wrapping 32-bit millisecond clock. setEnabled adds
 * or removes the timer as an idle client of the application object where one exists. Each idle
 * call fires a tick, holds a due tick for the previous frame, or returns the wait until the next
 * call is worth making.
 */
#include "platform/app/FrameTimer.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

class SteadyMillisecondClock final : public MillisecondClock {
public:
    std::uint32_t now() override
    {
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        // Truncating to 32 bits wraps about every 49.7 days; the unsigned differences below stay
        // right across the wrap.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
};

} // namespace

MillisecondClock& systemClock()
{
    static SteadyMillisecondClock clock;
    return clock;
}

TDXTimer::TDXTimer(MillisecondClock& clock)
    : m_clock(clock)
{
}

TDXTimer::~TDXTimer()
{
    if (m_enabled && Application)
        Application->removeIdleClient(this);
}

void TDXTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!Application)
        return;
    if (enabled) {
        m_last = m_clock.now();
        Application->addIdleClient(this);
    } else {
        Application->removeIdleClient(this);
    }
}

std::optional<int> TDXTimer::idle()
{
    if (!m_enabled || (Application && !Application->Active()))
        return std::nullopt;
    std::uint32_t now = m_clock.now();
    // With m_last 4294967290 and now 10, elapsed is 16.
    std::uint32_t elapsed = now - m_last;
    if (elapsed < static_cast<std::uint32_t>(m_interval))
        return static_cast<int>(m_interval - elapsed);
    const std::uint32_t waited = elapsed - static_cast<std::uint32_t>(m_interval);
    // With interval 16 and elapsed 30, waited is 14, so a refused frame holds the tick for at most
    // 986 ms more.
    if (Application && waited < static_cast<std::uint32_t>(FrameWaitMs) && !Application->frameMayGo()) {
        const int left = static_cast<int>(FrameWaitMs - waited);
        return std::min(left, Application->frameAskAgainMs().value_or(left));
    }
    m_last = now;
    if (OnTimer)
        OnTimer(static_cast<int>(elapsed / static_cast<std::uint32_t>(m_interval)));
    if (!m_enabled)
        return std::nullopt;
    std::uint32_t spent = m_clock.now() - m_last;
    // Time spent in OnTimer counts against the next interval; a handler slower than it asks for an
    // immediate call.
    return spent >= static_cast<std::uint32_t>(m_interval) ? 0 : static_cast<int>(m_interval - spent);
}

void TDXTimer::applicationActivated(bool active)
{
    // Counting starts afresh on reactivation; the time spent inactive is
    // not owed as a tick.
    if (active)
        m_last = m_clock.now();
}

} // namespace platform
