#include "platform/sdl/SdlWayland.h"

#include "platform/app/Exception.h"

#include <string>

namespace platform::sdl::wayland {

namespace {

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

bool fullScreenAt(SDL_Window* window, const SDL_DisplayMode& mode)
{
    // SDL keeps the full-screen flag only while the compositor's configure
    // says full screen, and sizes the window by the emulated mode then.
    const Uint32 flags = SDL_GetWindowFlags(window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN && width == mode.w && height == mode.h;
}

} // namespace

bool inUse()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "wayland") == 0;
}

void allowTextureFramebuffer()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
}

bool fullScreenTookEffect(SDL_Window* window, const SDL_DisplayMode& mode)
{
    // A Wayland window appears with its first frame, and only then does
    // the compositor (sway at least) grant the full screen asked for before:
    // a black frame maps it. The full-screen state comes with a later
    // configure; pumping only reads events into SDL's queue, where the loop
    // still finds them.
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window);
    }
    const Uint32 giveUpAt = SDL_GetTicks() + 1000;
    while (!fullScreenAt(window, mode) && !SDL_TICKS_PASSED(SDL_GetTicks(), giveUpAt)) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    if (fullScreenAt(window, mode))
        return true;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    reportCause("the compositor did not show the window full screen at " + sizeText(mode.w, mode.h) + "; it is "
                + (fullScreen ? "full screen" : "not full screen") + " at " + sizeText(width, height));
    return false;
}

} // namespace platform::sdl::wayland
