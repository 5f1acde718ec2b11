#pragma once

struct SDL_Window;

namespace platform::sdl {

// Puts the monitor of a full-screen window back in its desktop mode, on
// X11, before SDL does so itself. SDL 2.26 also sets the X screen's size to
// that mode's size, which cuts off every monitor beyond it when the
// window's monitor is not at the desktop's top-left corner; the monitor
// cut off is left without a mode, and SDL's next look at it ends the
// process with an X error. Done first, SDL finds the mode already in
// effect and changes nothing. Where that size cuts nothing off (one
// monitor, say), anywhere but on X11, or with the desktop mode
// already in effect, nothing happens and SDL does it all as usual.
void giveBackDesktopMode(SDL_Window* window);

} // namespace platform::sdl
