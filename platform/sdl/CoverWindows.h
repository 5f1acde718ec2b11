#pragma once

#include <memory>

struct SDL_Window;

namespace platform {
class ScreenEvents;
}

namespace platform::sdl {

// Black windows over every monitor but the saver's, with the pointer hidden
// on them, for as long as the saver window is shown. They follow the
// monitors: one plugged in gets a cover, one unplugged loses its own, one
// that changes its mode gets a cover of its new size. The pointer moving
// over a cover, and a key typed into one, reach the saver window's events,
// the pointer in that window's coordinates.
//
// On X11 they are plain override-redirect windows, which no window manager
// places, stacks or focuses and which cost the program no pixels of its
// own, on a connection of their own: what happens to them never goes
// through SDL's event queue, and the connection is read whenever the loop
// comes round, at least once a frame while the saver runs. Elsewhere there
// are none.
class CoverWindows {
public:
    CoverWindows();
    ~CoverWindows();
    CoverWindows(const CoverWindows&) = delete;
    CoverWindows& operator=(const CoverWindows&) = delete;

    // Covers the monitors that do not show the saver window's top-left
    // corner. Call once the window is shown; again changes nothing.
    void show(SDL_Window* saver);
    void hide();

    // Passes on what the covers saw and follows a new layout of monitors.
    // Call each time the loop looks for events; true if anything was
    // passed on.
    bool dispatch(ScreenEvents& events);

    // The program is active while any of its windows has the focus: the
    // saver window's focus changes come here, and settle, called once the
    // events at hand are handled, tells the application when the program as
    // a whole has gained or lost the focus. Focus passing between the saver
    // window and a cover is no change. While covers are up, the saver
    // window gives the desktop its mode back when the whole program loses
    // the focus, as SDL does by itself for a lone full-screen window.
    void saverFocusChanged(bool focused);
    void settle(SDL_Window* saver, bool exclusiveFullScreen);

    // The covers' X11 side, opaque here.
    struct X11;

private:
    std::unique_ptr<X11> m_x11;
    // The application starts out active.
    bool m_saverFocused = true;
    bool m_active = true;
};

// SDL wakes its waiting loop with an event sent to its window on a second
// connection of its own. Under load one sent just before the window goes
// can reach the server after it, and the BadWindow error that comes back
// when SDL closes that connection ends the process (status 1) through
// Xlib's default handler, which SDL puts back just before. Seen at the end
// of runs with covers up. Installed before SDL starts, so that SDL puts
// this handler back instead, it lets exactly that error pass: such a
// wake-up has nobody left to wake. Every other X error goes on as before.
void tolerateLateWakeUps();

} // namespace platform::sdl
