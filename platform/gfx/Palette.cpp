/*
 * Turns each RGB565 value into a screen pixel: its channels are split, widened to 8 bits, and
 * handed to the caller's converter.
 */
#include "platform/gfx/Palette.h"

namespace platform {

Rgb widenRgb565(std::uint16_t value)
{
    const unsigned r = value >> 11, g = (value >> 5) & 63, b = value & 31;
    // Red 31 gives 248 | 7 = 255, and green 63 gives 252 | 3 = 255.
    return { static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
             static_cast<std::uint8_t>(b << 3 | b >> 2) };
}

std::vector<std::uint32_t> rgb565Palette(const std::function<std::uint32_t(Rgb)>& pixelOf)
{
    std::vector<std::uint32_t> palette(65536);
    for (std::uint32_t value = 0; value < palette.size(); ++value)
        palette[value] = pixelOf(widenRgb565(static_cast<std::uint16_t>(value)));
    return palette;
}

} // namespace platform
