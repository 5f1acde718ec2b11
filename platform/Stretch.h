#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <vector>

namespace platform {

// Copies the whole of source over the whole of a destination image,
// stretched in each direction on its own, nearest neighbour: destination
// pixel (x, y) takes the source pixel under its centre. The destination has
// bytesPerPixel (2, 3 or 4) bytes a pixel, rows pitchBytes apart, in the
// machine's byte order. Each RGB565 value is written through palette
// (65536 entries, one per RGB565 value, already in the destination's
// format); without a palette the values are copied as they are, which suits
// a 16-bit RGB565 destination.
void stretchNearest(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                    int bytesPerPixel, const std::vector<std::uint32_t>* palette = nullptr);

} // namespace platform
