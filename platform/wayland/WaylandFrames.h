#pragma once

#include "platform/gfx/FrameOnItsWay.h"
#include "platform/gfx/Stretch.h"
#include "platform/gfx/Surface.h"
#include "platform/wayland/Globals.h"
#include "platform/wayland/ShmBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_callback;
struct wl_callback_listener;
struct wl_surface;

namespace platform::wayland {

// The saver's frames: the drawing surface stretched into buffers of the
// display's size that the compositor scales over the output. Two buffers
// alternate while the compositor releases each in time, a third covers one
// it holds on to; each is redone only where it missed a change. The
// compositor's frame callback is this platform's vertical blank: a frame is
// committed only once the one before is on the screen (the frame timer's
// tick waits for it), and a frame that comes before then all the same is
// not sent, so frames never queue up behind a slow compositor.
class Frames {
public:
    explicit Frames(const Globals& globals)
        : m_globals(globals)
    {
    }
    ~Frames();
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    // Makes the buffers for frames of width x height pixels, drawn from
    // surfaces of surfaceWidth x surfaceHeight. False, with failure, if
    // the shared memory cannot be had.
    bool make(int width, int height, int surfaceWidth, int surfaceHeight, std::string& failure);
    void release();
    bool made() const { return !m_buffers.empty(); }
    bool fits(const Surface16& frame) const
    {
        return frame.width() == m_surfaceWidth && frame.height() == m_surfaceHeight;
    }

    // Sends what changed of frame to surface, the whole of it where the
    // surface showed something else (whole). False where nothing was
    // committed: a frame is still on its way, nothing changed, or no
    // buffer is free.
    bool present(wl_surface* surface, bool whole, const Surface16& frame);
    // Whether a frame would go now: false while the one before is still on
    // its way (its frame callback has not come).
    bool frameMayGo() const { return m_onItsWay.free(); }

    // The surface the last frame went to is gone or replaced: its frame
    // callback will never come.
    void forgetFrameOnItsWay();

private:
    // A frame buffer, and what it missed since it was last written.
    struct Buffer {
        std::unique_ptr<ShmBuffer> buffer;
        StretchTiles stale;
    };

    Buffer* freeBuffer();
    void preparePalette();

    const Globals& m_globals;
    int m_width = 0;
    int m_height = 0;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    std::vector<Buffer> m_buffers;
    std::vector<std::uint32_t> m_palette;
    // The buffers take turns: the stretch says what changed from one frame
    // to the next, whichever buffer it went to.
    NearestStretch m_stretch;
    // What the compositor has not been told of yet.
    StretchTiles m_unsent;
    // The frame committed last, until the compositor has shown it, and its
    // frame callback.
    FrameOnItsWay m_onItsWay;
    wl_callback* m_frameCallback = nullptr;
    static const wl_callback_listener FrameListener;
};

} // namespace platform::wayland
