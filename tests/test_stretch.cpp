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

// The pixel the destination must hold at (x, y): the source pixel under its
// centre, through the palette if there is one.
std::uint32_t expected(const platform::Surface16& source, int width, int height, int x, int y,
                       const std::vector<std::uint32_t>* palette)
{
    const int sx = static_cast<int>((2LL * x + 1) * source.width() / (2LL * width));
    const int sy = static_cast<int>((2LL * y + 1) * source.height() / (2LL * height));
    const std::uint16_t value = source.pixel(sx, sy);
    return palette ? (*palette)[value] : value;
}

// Compares every pixel, and checks the padding after each row is untouched.
void expectStretched(const std::vector<std::uint8_t>& dest, const platform::Surface16& source, int width, int height,
                     int pitch, int bytes, const std::vector<std::uint32_t>* palette)
{
    const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t value = 0;
            std::memcpy(&value, &dest[static_cast<std::size_t>(y * pitch + x * bytes)], static_cast<std::size_t>(bytes));
            ASSERT_EQ(value, expected(source, width, height, x, y, palette) & mask) << "at " << x << "," << y;
        }
        for (int b = width * bytes; b < pitch; ++b)
            ASSERT_EQ(dest[static_cast<std::size_t>(y * pitch + b)], 0xAB) << "padding of row " << y;
    }
}

std::vector<std::uint32_t> scrambledPalette()
{
    std::vector<std::uint32_t> palette(65536);
    for (std::uint32_t v = 0; v < 65536; ++v)
        palette[v] = v * 2654435761u;
    return palette;
}

// Every pixel different from its neighbours.
platform::Surface16 numbered(int width, int height, int seed)
{
    platform::Surface16 surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.setPixel(x, y, static_cast<std::uint16_t>((y * width + x) * 40503u + static_cast<unsigned>(seed)));
    return surface;
}

struct Case {
    int sourceWidth, sourceHeight, width, height, bytes;
    bool palette;
};

// The block shuffle, its scalar tail and the plain path each get sizes with
// and without a remainder, growing and shrinking, at every pixel size.
const Case kCases[] = {
    { 260, 210, 640, 480, 2, false }, { 260, 210, 1024, 768, 4, true }, { 260, 210, 800, 600, 4, true },
    { 260, 210, 643, 481, 2, false }, { 260, 210, 1021, 769, 4, true }, { 260, 210, 640, 480, 3, true },
    { 260, 210, 640, 480, 2, true },  { 7, 5, 9, 11, 4, true },         { 40, 30, 17, 13, 2, false },
    { 40, 30, 17, 13, 4, true },      { 1, 1, 33, 3, 2, false },
};

std::string describe(const Case& c)
{
    return std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " + std::to_string(c.width)
        + "x" + std::to_string(c.height) + "x" + std::to_string(c.bytes) + (c.palette ? " through the palette" : "");
}

TEST(NearestStretch, TheWholeScreenTakesThePixelUnderEachCentre)
{
    const std::vector<std::uint32_t> palette = scrambledPalette();
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const auto* through = c.palette ? &palette : nullptr;
        const int pitch = c.width * c.bytes + 12;
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(pitch * c.height), 0xAB);
        platform::NearestStretch stretcher;
        // Twice with other pictures: what is kept from the first must not
        // leak into the second.
        for (int seed : { 1, 2 }) {
            const platform::Surface16 source = numbered(c.sourceWidth, c.sourceHeight, seed);
            stretcher.copy(source, dest.data(), c.width, c.height, pitch, c.bytes, through);
            expectStretched(dest, source, c.width, c.height, pitch, c.bytes, through);
        }
    }
}

TEST(NearestStretch, RedoesOnlyWhatChangedAndSaysWhere)
{
    const std::vector<std::uint32_t> palette = scrambledPalette();
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const auto* through = c.palette ? &palette : nullptr;
        const int pitch = c.width * c.bytes + 12;
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(pitch * c.height), 0xAB);
        platform::NearestStretch stretcher;
        platform::Surface16 source = numbered(c.sourceWidth, c.sourceHeight, 1);

        platform::StretchArea area = stretcher.copyChanged(source, dest.data(), c.width, c.height, pitch, c.bytes, through);
        EXPECT_EQ(area.right - area.left, c.width) << "the first time is the whole screen";
        EXPECT_EQ(area.bottom - area.top, c.height);
        expectStretched(dest, source, c.width, c.height, pitch, c.bytes, through);

        area = stretcher.copyChanged(source, dest.data(), c.width, c.height, pitch, c.bytes, through);
        EXPECT_TRUE(area.empty()) << "nothing changed";

        // One pixel, then a block, changed. The destination is spoilt
        // first, so that any pixel written outside the area shows, and so
        // does any pixel left out of it that should have changed.
        const platform::Surface16 old = source;
        const int px = c.sourceWidth * 2 / 3, py = c.sourceHeight / 2;
        source.setPixel(px, py, static_cast<std::uint16_t>(source.pixel(px, py) ^ 0x5A5A));
        for (int y = 0; y < c.sourceHeight / 3; ++y)
            for (int x = 0; x < c.sourceWidth / 4; ++x)
                source.setPixel(x, y, static_cast<std::uint16_t>(x * y));
        for (int y = 0; y < c.height; ++y)
            std::memset(&dest[static_cast<std::size_t>(y * pitch)], 0xCD, static_cast<std::size_t>(c.width * c.bytes));
        area = stretcher.copyChanged(source, dest.data(), c.width, c.height, pitch, c.bytes, through);
        ASSERT_FALSE(area.empty());
        const std::uint32_t mask = c.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * c.bytes)) - 1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint32_t value = 0;
                std::memcpy(&value, &dest[static_cast<std::size_t>(y * pitch + x * c.bytes)],
                            static_cast<std::size_t>(c.bytes));
                const std::uint32_t now = expected(source, c.width, c.height, x, y, through) & mask;
                if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
                    ASSERT_EQ(value, now) << "inside the area at " << x << "," << y;
                } else {
                    ASSERT_EQ(value, 0xCDCDCDCDu & mask) << "written outside the area at " << x << "," << y;
                    ASSERT_EQ(now, expected(old, c.width, c.height, x, y, through) & mask)
                        << "changed but outside the area at " << x << "," << y;
                }
            }

        EXPECT_TRUE(stretcher.copyChanged(source, dest.data(), c.width, c.height, pitch, c.bytes, through).empty())
            << "the changed frame was kept whole";

        // After forget() the whole screen again, as when it was lost.
        stretcher.forget();
        std::fill(dest.begin(), dest.end(), 0xAB);
        area = stretcher.copyChanged(source, dest.data(), c.width, c.height, pitch, c.bytes, through);
        EXPECT_EQ(area.right - area.left, c.width);
        expectStretched(dest, source, c.width, c.height, pitch, c.bytes, through);
    }
}

} // namespace

namespace {

bool insideAny(const std::vector<platform::StretchArea>& areas, int x, int y)
{
    for (const platform::StretchArea& area : areas) {
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom)
            return true;
    }
    return false;
}

// Buffers that take turns, as a swap chain's do: each is written only with
// the tiles it missed since its last turn, and is then the whole frame; the
// tiles said for each frame cover every pixel that changed since the frame
// before, the one the screen shows.
TEST(NearestStretch, BuffersTakingTurnsGetWhatTheyMissedInTiles)
{
    const std::vector<std::uint32_t> palette = scrambledPalette();
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const auto* through = c.palette ? &palette : nullptr;
        const int pitch = c.width * c.bytes + 12;
        std::vector<std::uint8_t> buffers[2] = { std::vector<std::uint8_t>(static_cast<std::size_t>(pitch * c.height), 0xAB),
                                                 std::vector<std::uint8_t>(static_cast<std::size_t>(pitch * c.height), 0xAB) };
        platform::StretchTiles missed[2] = { platform::StretchTiles::everything(), platform::StretchTiles::everything() };
        platform::NearestStretch stretcher;
        platform::Surface16 source = numbered(c.sourceWidth, c.sourceHeight, 1);
        platform::Surface16 before;
        for (int frame = 0; frame < 6; ++frame) {
            // Two patches far apart, one of them moving, a pixel that comes
            // back to what it was two frames before, and a frame with no
            // change at all.
            if (frame > 0 && frame != 4) {
                const int px = (frame * 7) % c.sourceWidth, py = (frame * 3) % c.sourceHeight;
                source.setPixel(px, py, static_cast<std::uint16_t>(source.pixel(px, py) ^ 0x1234));
                source.setPixel(c.sourceWidth - 1, c.sourceHeight - 1, static_cast<std::uint16_t>(frame * 77));
                if (frame == 3)
                    source.setPixel(1 % c.sourceWidth, 2 % c.sourceHeight, before.pixel(1 % c.sourceWidth, 2 % c.sourceHeight));
                else
                    source.setPixel(1 % c.sourceWidth, 2 % c.sourceHeight, static_cast<std::uint16_t>(frame * 999));
            }
            const platform::StretchTiles changed = stretcher.changedTiles(source, c.width, c.height, c.bytes, through);
            const std::vector<platform::StretchArea> areas = stretcher.areasOf(changed);
            if (frame == 0) {
                ASSERT_EQ(areas.size(), 1u) << "the first frame is the whole screen";
                EXPECT_EQ(areas[0].right - areas[0].left, c.width);
                EXPECT_EQ(areas[0].bottom - areas[0].top, c.height);
            }
            if (frame == 4) {
                EXPECT_TRUE(changed.empty()) << "nothing changed";
                EXPECT_TRUE(areas.empty());
            }
            if (frame > 0) {
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        if (!insideAny(areas, x, y)) {
                            ASSERT_EQ(expected(source, c.width, c.height, x, y, through),
                                      expected(before, c.width, c.height, x, y, through))
                                << "frame " << frame << ": changed outside the areas at " << x << "," << y;
                        }
                    }
            }
            for (platform::StretchTiles& tiles : missed)
                tiles.unite(changed);
            const int turn = frame % 2;
            for (const platform::StretchArea& area : stretcher.areasOf(missed[turn]))
                stretcher.copyArea(source, buffers[turn].data(), c.width, c.height, pitch, c.bytes, through, area);
            missed[turn].clear();
            expectStretched(buffers[turn], source, c.width, c.height, pitch, c.bytes, through);
            before = source;
        }
    }
}

// What tiles are for: a ring that turns changes only the ring, and the
// screen inside it is not sent again. Pixels changed at the four corners
// and the top edge of the saver's surface come out as small parts of the
// screen, none over its middle.
TEST(NearestStretch, TilesLeaveOutWhatDidNotChange)
{
    platform::NearestStretch stretcher;
    platform::Surface16 source = numbered(260, 210, 1);
    ASSERT_FALSE(stretcher.changedTiles(source, 640, 480, 2).empty());
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 259, 0 }, { 0, 209 }, { 259, 209 }, { 130, 0 } })
        source.setPixel(x, y, static_cast<std::uint16_t>(source.pixel(x, y) ^ 0xFFFF));
    const std::vector<platform::StretchArea> areas = stretcher.areasOf(stretcher.changedTiles(source, 640, 480, 2));
    ASSERT_FALSE(areas.empty());
    long covered = 0;
    for (const platform::StretchArea& area : areas)
        covered += static_cast<long>(area.right - area.left) * (area.bottom - area.top);
    EXPECT_LE(covered, 640L * 480 / 40) << "in " << areas.size() << " areas";
    EXPECT_FALSE(insideAny(areas, 320, 240));
    EXPECT_FALSE(insideAny(areas, 320, 100)) << "between the top edge's changes and the middle";
}

} // namespace
