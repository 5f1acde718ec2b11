#pragma once

#include <SDL.h>

// What changes when SDL runs on its Wayland driver: there is no X server
// under the window, or the user chose the driver (SDL_VIDEODRIVER=wayland).
// Under XWayland SDL runs its X11 driver and none of this applies.
namespace platform::sdl::wayland {

// True if SDL's video runs on its Wayland driver. Call after SDL_Init.
bool inUse();

// SDL 2.26 has no software framebuffer on Wayland: a window surface there
// can only come from SDL's texture path, that is from GL. Call before the
// first SDL_GetWindowSurface, where SDL takes that choice once for good.
void allowTextureFramebuffer();

// Whether the compositor made the shown window full screen in the given
// mode. Wayland clients cannot switch modes; SDL emulates a smaller one by
// scaling the window over the output and keeps reporting the desktop's
// mode as the current one, so only the window tells. Waits a little for the
// compositor's answer; reports the cause before returning false.
bool fullScreenTookEffect(SDL_Window* window, const SDL_DisplayMode& mode);

} // namespace platform::sdl::wayland
