#pragma once

#include "platform/gfx/Surface.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {
class Screen;
}

namespace platform::sdl {

// Makes SDL the back-end of full-screen windows and of the picture decode.
void install();

// The screen of the running system over SDL.
std::unique_ptr<Screen> makeScreen();

// An 8-bit palettised BMP file as an RGB565 surface, through SDL's loader.
std::optional<Surface16> decodeBmp(const unsigned char* data, std::size_t size);

} // namespace platform::sdl
