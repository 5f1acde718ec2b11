#include "platform/sdl/X11Modes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

// The refresh rate as SDL works it out from a RandR mode.
int refreshRate(const XRRModeInfo& mode)
{
    if (!mode.hTotal || !mode.vTotal)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal)));
}

// The output's mode of the given size, of the given refresh rate if it has
// one; 0 if none has the size.
RRMode findMode(const XRRScreenResources& resources, const XRROutputInfo& output, const SDL_DisplayMode& wanted)
{
    RRMode sized = 0;
    for (int i = 0; i < output.nmode; ++i) {
        for (int j = 0; j < resources.nmode; ++j) {
            const XRRModeInfo& mode = resources.modes[j];
            if (mode.id != output.modes[i] || static_cast<int>(mode.width) != wanted.w
                || static_cast<int>(mode.height) != wanted.h)
                continue;
            if (refreshRate(mode) == wanted.refresh_rate)
                return mode.id;
            if (!sized)
                sized = mode.id;
        }
    }
    return sized;
}

// Whether an enabled CRTC other than the one given reaches beyond the given
// size: a part of the desktop that SDL's change of the screen size cuts.
bool othersBeyond(::Display* display, XRRScreenResources& resources, RRCrtc own, int width, int height)
{
    bool beyond = false;
    for (int i = 0; i < resources.ncrtc && !beyond; ++i) {
        if (resources.crtcs[i] == own)
            continue;
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, &resources, resources.crtcs[i])) {
            beyond = crtc->mode && (crtc->x + static_cast<int>(crtc->width) > width
                                    || crtc->y + static_cast<int>(crtc->height) > height);
            XRRFreeCrtcInfo(crtc);
        }
    }
    return beyond;
}

void setMode(::Display* display, ::Window root, int x, int y, const SDL_DisplayMode& wanted)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        bool own = crtc->mode && crtc->noutput > 0 && crtc->x == x && crtc->y == y;
        // A screen of the mode's size holds the monitor only at its corner.
        if (own
            && (x > 0 || y > 0 || othersBeyond(display, *resources, resources->crtcs[i], wanted.w, wanted.h))) {
            RRMode mode = 0;
            if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, crtc->outputs[0])) {
                mode = findMode(*resources, *output, wanted);
                XRRFreeOutputInfo(output);
            }
            // Xlib's idea of the screen's size is the one at connection time.
            XWindowAttributes screen {};
            if (mode && mode != crtc->mode && XGetWindowAttributes(display, root, &screen)) {
                bool turned = crtc->rotation & (RR_Rotate_90 | RR_Rotate_270);
                int width = std::max(screen.width, x + (turned ? wanted.h : wanted.w));
                int height = std::max(screen.height, y + (turned ? wanted.w : wanted.h));
                XGrabServer(display);
                if (width != screen.width || height != screen.height) {
                    // The millimetres keep the ratio the server started with.
                    int mmWidth = DisplayWidthMM(display, DefaultScreen(display)) * width
                        / DisplayWidth(display, DefaultScreen(display));
                    int mmHeight = DisplayHeightMM(display, DefaultScreen(display)) * height
                        / DisplayHeight(display, DefaultScreen(display));
                    XRRSetScreenSize(display, root, width, height, mmWidth, mmHeight);
                }
                XRRSetCrtcConfig(display, resources, resources->crtcs[i], CurrentTime, x, y, mode, crtc->rotation,
                                 crtc->outputs, crtc->noutput);
                XUngrabServer(display);
                XSync(display, False);
            }
        }
        XRRFreeCrtcInfo(crtc);
        if (own)
            break;
    }
    XRRFreeScreenResources(resources);
}

} // namespace

void giveBackDesktopMode(SDL_Window* window)
{
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    int index = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode desktop {};
    SDL_DisplayMode current {};
    SDL_Rect bounds {};
    if (index < 0 || SDL_GetDesktopDisplayMode(index, &desktop) != 0 || SDL_GetCurrentDisplayMode(index, &current) != 0
        || SDL_GetDisplayBounds(index, &bounds) != 0)
        return;
    if (current.w == desktop.w && current.h == desktop.h && current.refresh_rate == desktop.refresh_rate)
        return;
    int events = 0;
    int errors = 0;
    if (!XRRQueryExtension(info.info.x11.display, &events, &errors))
        return;
    setMode(info.info.x11.display, DefaultRootWindow(info.info.x11.display), bounds.x, bounds.y, desktop);
}

} // namespace platform::sdl
