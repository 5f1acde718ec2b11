#pragma once

#include <SDL.h>

namespace platform::sdl {

enum class QuickFullScreen {
    NotHere, // not X11, or a window manager runs: go full screen SDL's way
    Done,    // mapped, full screen, the mode switched
    Failed,  // SDL refused the full-screen mode; SDL_GetError() says why
};

// Shows a hidden window full screen in the display mode already set for it
// (SDL_SetWindowDisplayMode), on an X server without a window manager,
// without SDL 2.26's wait.
//
// SDL asks the window manager for full screen and, when the window is
// mapped, waits up to 100 ms for the window to move or change size. With no
// window manager nothing ever answers, so the whole 100 ms go by before the
// first frame. For a window that is not mapped SDL only sets the
// full-screen state on it. So the window is mapped as SDL expects, unmapped
// behind SDL's back (the notice dropped, so that SDL does not take it for
// hiding and give the desktop's mode back), put in full screen, and mapped
// again with the keyboard focus it had.
QuickFullScreen showFullScreenAtOnce(SDL_Window* window);

} // namespace platform::sdl
