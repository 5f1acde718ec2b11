#pragma once

#include "platform/gfx/Surface.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {
class Screen;
}

namespace platform::sdl {

// Makes SDL the back-end of full-screen windows.
void install();

// The screen of the running system over SDL.
std::unique_ptr<Screen> makeScreen();

} // namespace platform::sdl
