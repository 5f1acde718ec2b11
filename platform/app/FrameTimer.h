#pragma once

#include "platform/app/Application.h"

#include <cstdint>
#include <functional>

namespace platform {

// The system's millisecond clock. It counts from an arbitrary start and may
// wrap around; only differences are meaningful.
class MillisecondClock {
public:
    virtual ~MillisecondClock() = default;
    virtual std::uint32_t now() = 0;
};

// A monotonic clock that never jumps with the wall clock.
MillisecondClock& systemClock();

// The frame timer: polled from the loop's idle time while it is enabled and
// the program is active. A tick fires at the first poll at least Interval
// milliseconds after the previous tick, or after the timer started; time
// lost beyond the interval is not made up by extra ticks. OnTimer receives
// the number of whole intervals that have passed, at least 1.
//
// A tick presents a frame, and presenting waits for the vertical blank: a
// tick that is due while the frame before is still on its way to the screen
// (TApplication::frameMayGo) waits for it, for at most FrameWaitMs. Without
// the wait a slow compositor would show only every second or third tick's
// frame.
class TDXTimer : public IdleClient {
public:
    explicit TDXTimer(MillisecondClock& clock = systemClock());
    ~TDXTimer() override;
    TDXTimer(const TDXTimer&) = delete;
    TDXTimer& operator=(const TDXTimer&) = delete;

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds) { m_interval = milliseconds > 0 ? milliseconds : 1; }

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    std::function<void(int lagCount)> OnTimer;

    // The longest a due tick waits for the frame before: a compositor may
    // hold a hidden window's frames back for good.
    static constexpr int FrameWaitMs = 1000;

    std::optional<int> idle() override;
    void applicationActivated(bool active) override;

private:
    MillisecondClock& m_clock;
    int m_interval = 1000;
    bool m_enabled = false;
    std::uint32_t m_last = 0;
};

} // namespace platform
