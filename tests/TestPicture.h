#pragma once

// A picture decoder for tests, in place of the windowing back-end's: it
// reads just the uncompressed 8-bit BMP files the program carries (rows
// bottom-up, a palette of blue, green, red, reserved), which is all a test of
// the saver window needs from it.

#include "platform/display/DXImageList.h"
#include "platform/gfx/DrawTurned.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

inline std::optional<platform::Surface16> decodeTestBmp(const unsigned char* data, std::size_t size)
{
    auto le = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | data[at + static_cast<std::size_t>(i)];
        return value;
    };
    if (size < 54 || data[0] != 'B' || data[1] != 'M' || le(28, 2) != 8 || le(30, 4) != 0)
        return std::nullopt;
    const auto pixels = le(10, 4), header = le(14, 4);
    const int width = static_cast<int>(le(18, 4)), height = static_cast<int>(le(22, 4));
    const std::size_t pitch = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || pixels + pitch * static_cast<std::size_t>(height) > size || 14 + header + 1024 > size)
        return std::nullopt;
    std::array<platform::Rgb, 256> palette {};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t at = 14 + header + i * 4;
        palette[i] = { data[at + 2], data[at + 1], data[at] };
    }
    std::vector<std::uint8_t> topDown(pitch * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(data + pixels + pitch * static_cast<std::size_t>(height - 1 - y), pitch,
                    topDown.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<std::size_t>(y)));
    return platform::surfaceFromIndexed(topDown.data(), width, height, static_cast<int>(pitch), palette);
}
