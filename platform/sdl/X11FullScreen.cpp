#include "platform/sdl/X11FullScreen.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

namespace platform::sdl {

namespace {

// The few Xlib calls needed, from the libX11 that SDL has already loaded.
struct Xlib {
    void* library = nullptr;
    int (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*mapRaised)(Display*, Window) = nullptr;
    int (*unmapWindow)(Display*, Window) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Bool (*checkTypedWindowEvent)(Display*, Window, int, XEvent*) = nullptr;
    int (*setInputFocus)(Display*, Window, int, Time) = nullptr;

    Xlib()
    {
        library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return;
        find(getWindowAttributes, "XGetWindowAttributes");
        find(mapRaised, "XMapRaised");
        find(unmapWindow, "XUnmapWindow");
        find(sync, "XSync");
        find(checkTypedWindowEvent, "XCheckTypedWindowEvent");
        find(setInputFocus, "XSetInputFocus");
    }
    ~Xlib()
    {
        if (library)
            ::dlclose(library);
    }
    Xlib(const Xlib&) = delete;
    Xlib& operator=(const Xlib&) = delete;

    bool complete() const
    {
        return getWindowAttributes && mapRaised && unmapWindow && sync && checkTypedWindowEvent && setInputFocus;
    }

    // Takes the window's queued events of a type out of SDL's way.
    void drop(Display* display, Window window, int type) const
    {
        XEvent event;
        while (checkTypedWindowEvent(display, window, type, &event)) {
        }
    }

private:
    template <typename Function> void find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
    }
};

} // namespace

QuickFullScreen showFullScreenAtOnce(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return QuickFullScreen::NotHere;
    const Xlib x;
    if (!x.complete())
        return QuickFullScreen::NotHere;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;

    // Every window manager redirects the root window's structure requests;
    // where one runs it answers SDL's request, and the wait ends at once.
    XWindowAttributes root {};
    if (!x.getWindowAttributes(display, DefaultRootWindow(display), &root)
        || (root.all_event_masks & SubstructureRedirectMask))
        return QuickFullScreen::NotHere;

    // Mapped and given the focus by SDL, so that SDL counts it as shown.
    SDL_ShowWindow(window);
    x.unmapWindow(display, xwindow);
    x.sync(display, False);
    x.drop(display, xwindow, UnmapNotify);
    x.drop(display, xwindow, FocusOut);
    x.drop(display, xwindow, LeaveNotify);

    const bool entered = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;

    x.mapRaised(display, xwindow);
    x.sync(display, False);
    XWindowAttributes mapped {};
    if (x.getWindowAttributes(display, xwindow, &mapped) && mapped.map_state == IsViewable) {
        x.setInputFocus(display, xwindow, RevertToParent, CurrentTime);
        x.sync(display, False);
    }
    x.drop(display, xwindow, MapNotify);
    return entered ? QuickFullScreen::Done : QuickFullScreen::Failed;
}

} // namespace platform::sdl
