#include "platform/gfx/Stretch.h"

#include <cstring>

namespace platform {

void NearestStretch::copy(const Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                          int bytesPerPixel, const std::vector<std::uint32_t>* palette)
{
    if (source.empty() || width <= 0 || height <= 0)
        return;
    if (m_sourceWidth != source.width() || m_columns.size() != static_cast<std::size_t>(width)) {
        m_sourceWidth = source.width();
        m_columns.resize(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x)
            m_columns[static_cast<std::size_t>(x)] = static_cast<int>((2LL * x + 1) * source.width() / (2LL * width));
    }
    const std::vector<int>& columns = m_columns;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dest + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        int sourceRow = static_cast<int>((2LL * y + 1) * source.height() / (2LL * height));
        // Rows that come from the same source row are equal: copy the last.
        if (sourceRow == previous) {
            std::memcpy(row, row - pitchBytes, rowBytes);
            continue;
        }
        previous = sourceRow;
        const std::uint16_t* from = source.scanline(sourceRow);
        if (!palette && bytesPerPixel == 2) {
            auto* to = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < width; ++x)
                to[x] = from[columns[static_cast<std::size_t>(x)]];
        } else if (palette && bytesPerPixel == 4) {
            auto* to = reinterpret_cast<std::uint32_t*>(row);
            for (int x = 0; x < width; ++x)
                to[x] = (*palette)[from[columns[static_cast<std::size_t>(x)]]];
        } else {
            for (int x = 0; x < width; ++x) {
                std::uint32_t value = from[columns[static_cast<std::size_t>(x)]];
                if (palette)
                    value = (*palette)[value];
                std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, &value,
                            static_cast<std::size_t>(bytesPerPixel));
            }
        }
    }
}

} // namespace platform
