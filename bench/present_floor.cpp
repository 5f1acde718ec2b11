// What the saver's way of sending frames costs when there is next to
// nothing to draw: the saver's own frame path (platform/x11's Frames) on an
// override-redirect window over the screen, fed a drawing surface of the
// saver's size in which one pixel changes every 60 ms. Its CPU and the
// server's are the floor under the saver's own figures.
//
//   present_floor            runs until a signal ends it
//   present_floor FRAMES     sends FRAMES frames, then prints, one a line,
//                            the milliseconds from each frame's present to
//                            its completion: how long a frame waits for the
//                            vertical blank on this server

#include "platform/gfx/Surface.h"
#include "platform/x11/Frames.h"

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(60);
// The saver's drawing surface.
constexpr int kSurfaceWidth = 260;
constexpr int kSurfaceHeight = 210;

[[noreturn]] void giveUp(const std::string& why)
{
    std::fprintf(stderr, "present_floor: %s\n", why.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 0;
    if (argc > 2 || frames < 0)
        giveUp("usage: present_floor [FRAMES]");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        giveUp("no X display");
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const platform::x11::FrameExtensions extensions = platform::x11::FrameExtensionsQuery(connection).answers();
    if (!extensions.present || !extensions.shmFd || !extensions.shmPixmaps)
        giveUp("the server lacks Present or MIT-SHM pixmaps");

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = { screen.black_pixel, 1 };
    xcb_create_window(connection, screen.root_depth, window, screen.root, 0, 0, screen.width_in_pixels,
                      screen.height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    std::vector<double> waits;
    {
        platform::x11::Frames sender(connection, screen, extensions);
        std::string why;
        if (!sender.make(window, screen.width_in_pixels, screen.height_in_pixels, &why))
            giveUp(why);
        // The frames hear of their presents apart, at the next tick; the
        // waits are timed from this program's own notices, taken at once.
        const xcb_present_event_t watch = frames ? xcb_generate_id(connection) : 0;
        if (frames)
            xcb_present_select_input(connection, watch, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);

        platform::Surface16 surface(kSurfaceWidth, kSurfaceHeight);
        Clock::time_point sent {};
        Clock::time_point next = Clock::now() + kTick;
        while (!frames || static_cast<int>(waits.size()) < frames) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            if (left <= 0) {
                next += kTick;
                surface.setPixel(0, 0, surface.pixel(0, 0) ^ 0xFFFF);
                sent = Clock::now();
                sender.present(surface);
                xcb_flush(connection);
                continue;
            }
            pollfd socket { xcb_get_file_descriptor(connection), POLLIN, 0 };
            ::poll(&socket, 1, static_cast<int>(left));
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                // The frames take theirs too: where they have no connection
                // of their own, their notices come on this one.
                const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
                const auto& complete = reinterpret_cast<const xcb_present_complete_notify_event_t&>(*event);
                if (frames && (event->response_type & 0x7F) == XCB_GE_GENERIC
                    && generic.extension == extensions.presentOpcode
                    && generic.event_type == XCB_PRESENT_COMPLETE_NOTIFY && complete.event == watch)
                    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                sender.handle(*event);
                std::free(event);
            }
            if (sender.way() != platform::x11::Frames::Way::Present)
                giveUp("the server refused a present");
            if (xcb_connection_has_error(connection))
                giveUp("the X connection broke");
        }
    }
    for (const double wait : waits)
        std::printf("%.1f\n", wait);
    xcb_disconnect(connection);
    return 0;
}
