// The reader of the picture file: the rows and palette of small files built
// here, the built-in picture itself, and files it must refuse.

#include "platform/gfx/Bmp.h"
#include "platform/gfx/DrawTurned.h"
#include "saver/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes value little-endian into bytes consecutive bytes starting at at, dropping any higher
// bits; put(file, 26, 1, 2) stores 01 00, and the caller must keep at + bytes within the file.
void put(std::vector<unsigned char>& file, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// An 8-bit BMP of the given rows (top row first), stored bottom-up unless
// topDown, with a palette of the given colours (red, green, blue).
std::vector<unsigned char> bmp(const std::vector<std::vector<std::uint8_t>>& rows,
                               const std::vector<platform::Rgb>& colours, bool topDown = false)
{
    // Rows are padded to a multiple of four bytes, so a width of 3 or 2 gives a pitch of 4; the
    // width comes from the first row, so every row is taken to be that long and at least one row
    // must exist.
    const std::size_t width = rows.front().size(), height = rows.size(), pitch = (width + 3) / 4 * 4;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: with the three Colours that is 66.
    const std::size_t pixels = 14 + 40 + colours.size() * 4;
    std::vector<unsigned char> file(pixels + pitch * height, 0xEE); // padding that must not matter
    file[0] = 'B';
    file[1] = 'M';
    // The file-size field counts the whole buffer, padding included.
    put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    put(file, 6, 0, 4);
    put(file, 10, static_cast<std::uint32_t>(pixels), 4);
    put(file, 14, 40, 4);
    put(file, 18, static_cast<std::uint32_t>(width), 4);
    // A negative height marks top-down storage: a height of 2 is written as 0xFFFFFFFE.
    put(file, 22, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : static_cast<std::uint32_t>(height), 4);
    put(file, 26, 1, 2);
    // Bit count 8 at offset 28 and compression 0 at offset 30 are the very fields
    // RefusesWhatItCannotRead overwrites.
    put(file, 28, 8, 2);
    put(file, 30, 0, 4);
    put(file, 34, static_cast<std::uint32_t>(pitch * height), 4);
    put(file, 38, 2835, 4);
    put(file, 42, 2835, 4);
    // The colours-used field is the palette's real length, which is how a palette shorter than 256
    // entries reaches the reader.
    put(file, 46, static_cast<std::uint32_t>(colours.size()), 4);
    put(file, 50, 0, 4);
    // Each palette entry is stored blue, green, red, then a zero byte.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        file[54 + i * 4] = colours[i].b;
        file[54 + i * 4 + 1] = colours[i].g;
        file[54 + i * 4 + 2] = colours[i].r;
        file[54 + i * 4 + 3] = 0;
    }
    for (std::size_t y = 0; y < height; ++y) {
        // Bottom-up storage puts the top row last: with a height of 2, row 0 goes to stored row 1.
        const std::size_t stored = topDown ? y : height - 1 - y;
        std::copy(rows[y].begin(), rows[y].end(), file.begin() + static_cast<std::ptrdiff_t>(pixels + stored * pitch));
    }
    return file;
}

const std::vector<std::vector<std::uint8_t>> Rows = { { 0, 1, 2 }, { 2, 1, 0 } };
// White, pure red and a green whose low bits a 16-bit display drops.
const std::vector<platform::Rgb> Colours = { { 255, 255, 255 }, { 255, 0, 0 }, { 0, 0x87, 0 } };
// Each expected value is a palette colour in 5-6-5 form; the green 0x87 keeps its top six bits,
// 0x87 >> 2 = 0x21, shifted into bits 5 to 10.
constexpr std::uint16_t White = 0xFFFF, Red = 0xF800, Green = 0x21 << 5;

TEST(DecodeBmp, ReadsRowsTopFirstWhicheverWayTheyAreStored)
{
    // Both storage orders must decode to the same top-first surface.
    for (bool topDown : { false, true }) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const std::vector<unsigned char> file = bmp(Rows, Colours, topDown);
        std::optional<platform::Surface16> surface = platform::decodeBmp(file.data(), file.size());
        ASSERT_TRUE(surface);
        ASSERT_EQ(surface->width(), 3);
        ASSERT_EQ(surface->height(), 2);
        const std::uint16_t expected[2][3] = { { White, Red, Green }, { Green, Red, White } };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(surface->pixel(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST(DecodeBmp, IndexesPastAShortPaletteAreBlack)
{
    // Index 7 lies past the one-entry palette, so its pixel must come out 0.
    const std::vector<unsigned char> file = bmp({ { 0, 7 } }, { { 255, 255, 255 } });
    std::optional<platform::Surface16> surface = platform::decodeBmp(file.data(), file.size());
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->pixel(0, 0), White);
    EXPECT_EQ(surface->pixel(1, 0), 0);
}

TEST(DecodeBmp, ReadsTheBuiltInPicture)
{
    std::optional<platform::Surface16> surface = platform::decodeBmp(saver::PictureBmp, saver::PictureBmpSize);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->width(), 180);
    EXPECT_EQ(surface->height(), 180);
    // Its corners are the black background, its centre the ring's hole.
    EXPECT_EQ(surface->pixel(0, 0), 0);
    EXPECT_EQ(surface->pixel(179, 179), 0);
    EXPECT_EQ(surface->pixel(90, 90), 0);
    // Counts non-black pixels; more than a tenth of the picture, 3240, must be lit.
    int lit = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 180; ++x)
            lit += surface->pixel(x, y) != 0;
    EXPECT_GT(lit, 180 * 180 / 10);
}

TEST(DecodeBmp, RefusesWhatItCannotRead)
{
    const std::vector<unsigned char> good = bmp(Rows, Colours);
    // Each case plants one value with put at a header offset and, if size is non-zero, also
    // truncates the file.
    static const struct {
        const char* what;
        std::size_t at; // where the fault is planted
        std::uint32_t value;
        int bytes;
        std::size_t size; // the file cut to this many bytes; 0 keeps it whole
    } cases[] = {
        { "not BM", 0, 'X', 1, 0 },
        { "24 bits a pixel", 28, 24, 2, 0 },
        { "run-length compressed", 30, 1, 4, 0 },
        { "a core header of 12 bytes", 14, 12, 4, 0 },
        { "a header longer than the file", 14, 0x10000, 4, 0 },
        { "no width", 18, 0, 4, 0 },
        { "a negative width", 18, 0xFFFFFFFF, 4, 0 },
        { "no height", 22, 0, 4, 0 },
        { "a huge height", 22, 0x7FFFFFFF, 4, 0 },
        { "a huge negative height", 22, 0x80000000, 4, 0 },
        { "pixels past the end", 10, 0xFFFFFFF0, 4, 0 },
        { "the last row cut short", 0, 'B', 1, good.size() - 1 },
        { "the headers cut short", 0, 'B', 1, 40 },
    };
    // Every case starts from a fresh copy of the good file, so exactly one fault is present at a
    // time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> file = good;
        put(file, c.at, c.value, c.bytes);
        if (c.size)
            file.resize(c.size);
        std::string why;
        // A refusal must also fill in a non-empty reason through the why pointer.
        EXPECT_FALSE(platform::decodeBmp(file.data(), file.size(), &why));
        EXPECT_FALSE(why.empty());
    }
    // Null data of size zero is refused as well, with no reason pointer given.
    EXPECT_FALSE(platform::decodeBmp(nullptr, 0));
}

} // namespace
