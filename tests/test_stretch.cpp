#include "platform/gfx/Stretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A source whose every pixel tells where it came from: row * width + column.
platform::Surface16 numbered(int width, int height)
{
    platform::Surface16 surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.setPixel(x, y, static_cast<std::uint16_t>(y * width + x));
    return surface;
}

TEST(StretchNearest, EachAxisOnItsOwnFromThePixelUnderTheCentre)
{
    static const struct {
        int sourceWidth, sourceHeight, width, height;
        const char* columns; // source column of each destination column
        const char* rows;
    } cases[] = {
        { 2, 2, 4, 4, "0011", "0011" },
        { 3, 1, 7, 2, "0011122", "00" },
        { 4, 3, 2, 3, "13", "012" }, // shrinking takes every other pixel
        { 2, 1, 2, 1, "01", "0" }, // same width as the row before, from another source width
        { 260, 210, 640, 480, nullptr, nullptr },
    };
    // One stretch for all rows, as the screen keeps one across frames and
    // size changes.
    platform::NearestStretch stretch;
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.sourceWidth) + "x" + std::to_string(row.sourceHeight) + " to "
                     + std::to_string(row.width) + "x" + std::to_string(row.height));
        platform::Surface16 source = numbered(row.sourceWidth, row.sourceHeight);
        const int pitch = row.width * 2 + 6; // rows padded, as a screen's may be
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(pitch * row.height), 0xAB);
        stretch.copy(source, dest.data(), row.width, row.height, pitch, 2);
        std::string columns, rows;
        for (int x = 0; x < row.width; ++x) {
            std::uint16_t value;
            std::memcpy(&value, &dest[static_cast<std::size_t>(x * 2)], 2);
            columns += static_cast<char>('0' + value % row.sourceWidth);
        }
        for (int y = 0; y < row.height; ++y) {
            std::uint16_t value;
            std::memcpy(&value, &dest[static_cast<std::size_t>(y * pitch)], 2);
            rows += static_cast<char>('0' + value / row.sourceWidth);
        }
        if (row.columns) {
            EXPECT_EQ(columns, row.columns);
            EXPECT_EQ(rows, row.rows);
        }
        // Every pixel is the one of its own row and column, and the padding
        // after each row stays untouched.
        for (int y = 0; y < row.height; ++y) {
            for (int x = 0; x < row.width; ++x) {
                std::uint16_t value;
                std::memcpy(&value, &dest[static_cast<std::size_t>(y * pitch + x * 2)], 2);
                ASSERT_EQ(value % row.sourceWidth, (2 * x + 1) * row.sourceWidth / (2 * row.width));
                ASSERT_EQ(value / row.sourceWidth, (2 * y + 1) * row.sourceHeight / (2 * row.height));
            }
            for (int b = row.width * 2; b < pitch; ++b)
                ASSERT_EQ(dest[static_cast<std::size_t>(y * pitch + b)], 0xAB);
        }
    }
}

TEST(StretchNearest, WritesThroughThePaletteAtThreeAndFourBytes)
{
    platform::Surface16 source(2, 1);
    source.setPixel(0, 0, 1);
    source.setPixel(1, 0, 0xFFFF);
    std::vector<std::uint32_t> palette(65536, 0);
    palette[1] = 0x00112233;
    palette[0xFFFF] = 0x00FFFFFF;
    for (int bytes : { 3, 4 }) {
        SCOPED_TRACE(bytes);
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(4 * bytes + 1), 0xAB);
        platform::NearestStretch().copy(source, dest.data(), 4, 1, 4 * bytes, bytes, &palette);
        for (int x = 0; x < 4; ++x) {
            std::uint32_t value = 0;
            std::memcpy(&value, &dest[static_cast<std::size_t>(x * bytes)], static_cast<std::size_t>(bytes));
            EXPECT_EQ(value, x < 2 ? 0x00112233u : 0x00FFFFFFu);
        }
        EXPECT_EQ(dest.back(), 0xAB) << "nothing written past the row";
    }
}

} // namespace
