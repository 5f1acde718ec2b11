#pragma once

#include "platform/gfx/Surface.h"

#include <cstdint>
#include <vector>

namespace platform {

// Copies the whole of a source surface over the whole of a destination
// image, stretched in each direction on its own, nearest neighbour:
// destination pixel (x, y) takes the source pixel under its centre. It
// keeps the table of source columns between calls, so a frame of the same
// sizes as the last one allocates nothing.
class NearestStretch {
public:
    // The destination has bytesPerPixel (2, 3 or 4) bytes a pixel, rows
    // pitchBytes apart, in the machine's byte order. Each RGB565 value is
    // written through palette (65536 entries, one per RGB565 value, already
    // in the destination's format); without a palette the values are copied
    // as they are, which suits a 16-bit RGB565 destination.
    void copy(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes, int bytesPerPixel,
              const std::vector<std::uint32_t>* palette = nullptr);

private:
    std::vector<int> m_columns;
    int m_sourceWidth = -1;
};

} // namespace platform
