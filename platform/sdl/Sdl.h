#pragma once

#include "platform/gfx/Surface.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {
class Screen;
}

namespace platform::sdl {

// The screen of an X11 display over SDL.
std::unique_ptr<Screen> makeScreen();

} // namespace platform::sdl
