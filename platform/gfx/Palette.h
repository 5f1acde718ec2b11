#pragma once

#include "platform/gfx/DrawTurned.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// The 8-bit channels of an RGB565 value, widened the usual way: each
// channel's top bits repeat in its low ones, so that black stays black and
// white stays white.
Rgb widenRgb565(std::uint16_t value);

// Every RGB565 value once, as the pixel that pixelOf makes of its widened
// channels: the table through which a frame is converted to a screen's own
// format.
std::vector<std::uint32_t> rgb565Palette(const std::function<std::uint32_t(Rgb)>& pixelOf);

} // namespace platform
