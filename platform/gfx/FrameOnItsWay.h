#pragma once

#include <cstdint>

namespace platform {

// The rule every back-end keeps when it sends frames: a frame goes to the
// display server only once the server has shown the one before (or passed
// over it), so that a busy server never sees a queue of frames. A frame that
// comes before then is not sent at all; the next one carries its changes.
// Each frame sent is named by a serial, never 0, so that a late answer
// about a frame forgotten since counts for nothing.
class FrameOnItsWay {
public:
    // The serial the first frame sent follows.
    explicit FrameOnItsWay(std::uint32_t last = 0)
        : m_last(last)
    {
    }

    // Whether a frame may be sent now.
    bool free() const { return m_onItsWay == 0; }

    // Call when a frame is sent; returns its serial.
    std::uint32_t send()
    {
        ++m_last;
        if (m_last == 0)
            ++m_last;
        m_onItsWay = m_last;
        return m_onItsWay;
    }

    // Call when the server says it has shown the frame of this serial. True
    // if that was the frame on its way.
    bool shown(std::uint32_t serial)
    {
        if (serial == 0 || serial != m_onItsWay)
            return false;
        m_onItsWay = 0;
        return true;
    }

    // Call where the server's answer names no frame: it can only be about
    // the one on its way.
    void shown() { m_onItsWay = 0; }

    // The answer about the frame on its way will never come (its window
    // went, or the buffers were made anew): the next frame may go.
    void forget() { m_onItsWay = 0; }

private:
    std::uint32_t m_last;
    std::uint32_t m_onItsWay = 0;
};

} // namespace platform
