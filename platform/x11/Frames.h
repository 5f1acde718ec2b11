#pragma once

#include "platform/gfx/FrameOnItsWay.h"
#include "platform/gfx/SharedMemory.h"
#include "platform/gfx/Stretch.h"
#include "platform/gfx/Surface.h"

#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// What the server offers for sending frames.
struct FrameExtensions {
    bool present = false; // Present 1.0 or later, with XFixes regions
    bool shmFd = false; // MIT-SHM 1.2: segments passed as descriptors
    bool shmPixmaps = false; // MIT-SHM pixmaps
    std::uint8_t presentOpcode = 0;
    std::uint8_t shmEvent = 0; // the first MIT-SHM event
};

// Asks the server which of them it offers. The questions go out when it is
// made and the answers are awaited only by answers(), so that other
// questions can go out in between and share the one round trip.
class FrameExtensionsQuery {
public:
    explicit FrameExtensionsQuery(xcb_connection_t* connection);
    FrameExtensions answers();

private:
    xcb_connection_t* m_connection;
    const xcb_query_extension_reply_t* m_shm;
    const xcb_query_extension_reply_t* m_present;
    std::optional<xcb_shm_query_version_cookie_t> m_shmCookie;
    std::optional<xcb_present_query_version_cookie_t> m_presentCookie;
    std::optional<xcb_xfixes_query_version_cookie_t> m_xfixesCookie;
};

// The saver window's frames. The drawing surface is stretched into a
// buffer of the window's size in the screen's own pixel format, only in the
// tiles where it changed, and goes out at the next vertical blank: the
// buffers are MIT-SHM pixmaps shown with the Present extension's
// PresentPixmap, two of them, each reused once the server says it is idle,
// and only the changed tiles are copied to the window. Where the server
// lacks Present or MIT-SHM pixmaps, the rectangle around the changed tiles
// is put straight into the window
// (from shared memory where the server offers it). A frame still on its
// way when the next is due holds that one back: nothing piles up.
//
// The server's notices of presents (done, buffer idle) come over a second
// connection of the frames' own, which nothing waits on: they are read
// when the next frame is due. The blank then wakes no one, and a tick
// costs the program one wake instead of two; keys and movements still
// come at once on the main connection, which the loop watches. Where that
// second connection cannot be had, the notices come on the main one, to
// handle().
class Frames {
public:
    Frames(xcb_connection_t* connection, const xcb_screen_t& screen, const FrameExtensions& extensions);
    ~Frames();
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    // Makes the buffers for the window at its size. False, with why, if the
    // screen's pixel format is not one frames can be made in.
    bool make(xcb_window_t window, int width, int height, std::string* why);
    void release();
    bool made() const { return m_width > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Takes the notices of presents that came since the last frame, then
    // sends what changed since the last frame sent.
    void present(const Surface16& frame);
    // Whether a frame would go now: false while the one before is still on
    // its way. Reads the notices that came, without waiting.
    bool frameMayGo();

    // A part of the window was exposed: its last frame is shown there again.
    void exposed(int x, int y, int width, int height);

    // Takes the events and errors that concern the frames; true for those.
    bool handle(const xcb_generic_event_t& event);

    enum class Way { Present, ShmPut, Put };
    Way way() const { return m_way; }

private:
    struct Buffer {
        xcb_pixmap_t pixmap = 0;
        std::uint8_t* pixels = nullptr;
        bool idle = true;
        // What it missed since it was last written.
        StretchTiles stale;
    };

    bool makeFormat(std::string* why);
    bool makeShared(int buffers, std::string* why);
    bool makePresented();
    bool selectNotices();
    void makePlain();
    void releaseShared();
    void releaseNotices();
    void putRows(int top, int bottom, const Buffer& buffer);
    void remake();
    void fallBackToPut();
    void takeNotices();
    void notice(const xcb_generic_event_t& event);

    xcb_connection_t* m_connection;
    const xcb_screen_t& m_screen;
    FrameExtensions m_extensions;
    Way m_way = Way::Put;

    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    xcb_xfixes_region_t m_region = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerPixel = 0;
    int m_pitch = 0;
    std::vector<std::uint32_t> m_palette;
    NearestStretch m_stretch;

    // The buffers: shared memory mapped here and attached to the server,
    // or plain memory for puts.
    std::vector<Buffer> m_buffers;
    std::unique_ptr<SharedMemory> m_memory;
    xcb_shm_seg_t m_segment = 0;
    std::vector<std::uint8_t> m_plain;

    // The connection the notices come over while nothing waits on it (null
    // where it could not be had, or broke), the one that selected them and
    // the selection's id.
    xcb_connection_t* m_notices = nullptr;
    bool m_noticesApartFailed = false;
    xcb_connection_t* m_noticesSelectedOn = nullptr;
    xcb_present_event_t m_noticesId = 0;

    // What the window has not been sent yet (exposed parts apart: only
    // puts keep those for later), the frame on its way (a present or a
    // shared-memory put) and the buffer the window shows.
    StretchTiles m_unsent;
    StretchArea m_exposedUnsent;
    std::vector<xcb_rectangle_t> m_rectangles;
    FrameOnItsWay m_onItsWay;
    const Buffer* m_shown = nullptr;
};

} // namespace platform::x11
