#include "platform/gfx/Bmp.h"
#include "platform/gfx/DrawTurned.h"
#include "platform/gfx/Palette.h"
#include "platform/gfx/Surface.h"
#include "saver/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

using platform::ColourKeyMode;
using platform::drawTurned;
using platform::Rgb;
using platform::Surface16;
using platform::TurnedBounds;

namespace {

constexpr std::uint16_t kBackground = 0x0842;

// A source whose every pixel has its own non-zero value, 1 + x + y * width,
// so a misplaced pixel names where it came from.
Surface16 numberedSource(int width, int height)
{
    Surface16 s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.setPixel(x, y, static_cast<std::uint16_t>(1 + x + y * width));
    return s;
}

// A surface that is a view into the middle of a larger buffer, so that any
// write outside it lands on the guard pixels around it and shows.
class GuardedSurface {
public:
    static constexpr std::uint16_t kGuard = 0xBEEF;
    static constexpr int kMargin = 4;

    GuardedSurface(int width, int height, std::uint16_t background = kBackground)
        : m_pitch(width + 2 * kMargin)
        , m_memory(static_cast<std::size_t>(m_pitch) * (height + 2 * kMargin), kGuard)
        , m_view(m_memory.data() + kMargin * m_pitch + kMargin, width, height, m_pitch)
    {
        m_view.fill(background);
    }
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    Surface16& view() { return m_view; }

    // Counts guard pixels that no longer hold the guard value.
    int damagedGuards() const
    {
        int damaged = 0;
        const int rows = static_cast<int>(m_memory.size()) / m_pitch;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < m_pitch; ++x) {
                const bool inside = x >= kMargin && x < kMargin + m_view.width() && y >= kMargin &&
                                    y < kMargin + m_view.height();
                if (!inside && m_memory[static_cast<std::size_t>(y) * m_pitch + x] != kGuard)
                    ++damaged;
            }
        return damaged;
    }

private:
    int m_pitch;
    std::vector<std::uint16_t> m_memory;
    Surface16 m_view;
};

} // namespace

// --- Surface16 ---------------------------------------------------------------

TEST(Surface16, ViewWritesThroughItsPitchAndLeavesPaddingAlone)
{
    std::vector<std::uint16_t> memory(5 * 3, 0x7777);
    Surface16 view(memory.data(), 3, 3, 5);
    view.fill(1);
    view.setPixel(2, 1, 9);
    view.setPixel(3, 1, 4); // outside the view's width: dropped, not written to padding

    EXPECT_EQ(memory[1 * 5 + 2], 9);
    EXPECT_EQ(view.pixel(2, 1), 9);
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 5; ++x)
            EXPECT_EQ(memory[y * 5 + x], 0x7777) << "padding at " << x << "," << y;
    EXPECT_EQ(view.pixel(-1, 0), 0);
    EXPECT_EQ(view.pixel(0, 3), 0);
}

TEST(Surface16, CopyOfViewOwnsItsPixelsAndEqualityIgnoresPitch)
{
    std::vector<std::uint16_t> memory(4 * 2, 0);
    Surface16 view(memory.data(), 2, 2, 4);
    view.setPixel(1, 1, 5);

    Surface16 copy = view;
    copy.setPixel(0, 0, 3);
    EXPECT_EQ(memory[0], 0) << "a copy must not write into the viewed memory";
    EXPECT_EQ(copy.pitch(), 2);

    Surface16 packed(2, 2);
    packed.setPixel(1, 1, 5);
    EXPECT_EQ(view, packed);
    EXPECT_NE(copy, packed);
    EXPECT_NE(Surface16(2, 3), Surface16(3, 2));

    Surface16 moved = std::move(copy);
    EXPECT_EQ(moved.pixel(0, 0), 3);
    EXPECT_EQ(moved.pixel(1, 1), 5);
}

// --- colour conversion -------------------------------------------------------

TEST(Rgb565, TruncatesEachChannel)
{
    struct Case {
        std::uint8_t r, g, b;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0x0000},       {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800},
        {0, 255, 0, 0x07E0},     {0, 0, 255, 0x001F},     {7, 3, 7, 0x0000}, // near-black becomes the key
        {8, 4, 8, 0x0821},       {0x84, 0x82, 0x86, 0x8410},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::rgb565(c.r, c.g, c.b), c.expected)
            << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// Widening repeats each channel's top bits in its low ones: the ends of the
// range stay where they are, and truncating back gives the value again.
TEST(Rgb565, WidensEachChannelToItsFullRangeAndBack)
{
    struct Case {
        std::uint16_t value;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0},   {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
        {0x07E0, 0, 255, 0}, {0x001F, 0, 0, 255},     {0x0821, 8, 4, 8},
        {0x8410, 0x84, 0x82, 0x84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const platform::Rgb wide = platform::widenRgb565(c.value);
        EXPECT_EQ(wide.r, c.r);
        EXPECT_EQ(wide.g, c.g);
        EXPECT_EQ(wide.b, c.b);
    }
    const std::vector<std::uint32_t> palette =
        platform::rgb565Palette([](platform::Rgb c) { return std::uint32_t { platform::rgb565(c.r, c.g, c.b) }; });
    ASSERT_EQ(palette.size(), 65536u);
    for (std::uint32_t value = 0; value < palette.size(); ++value)
        ASSERT_EQ(palette[value], value);
}

TEST(SurfaceFromIndexed, MapsThroughThePaletteAndSkipsRowPadding)
{
    std::array<Rgb, 256> palette{};
    palette[0] = {0, 0, 0};
    palette[1] = {255, 0, 0};
    palette[2] = {0, 0, 255};
    palette[9] = {255, 255, 255}; // only in the padding bytes
    // 3 x 2 picture, rows 4 bytes apart.
    const std::uint8_t pixels[] = {0, 1, 2, 9, 2, 2, 0, 9};

    const Surface16 s = platform::surfaceFromIndexed(pixels, 3, 2, 4, palette);

    ASSERT_EQ(s.width(), 3);
    ASSERT_EQ(s.height(), 2);
    const std::uint16_t expected[2][3] = {{0x0000, 0xF800, 0x001F}, {0x001F, 0x001F, 0x0000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(s.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(SurfaceFromIndexed, RejectsAPitchNarrowerThanTheRow)
{
    std::array<Rgb, 256> palette{};
    const std::uint8_t pixels[6] = {};
    EXPECT_THROW(platform::surfaceFromIndexed(pixels, 3, 2, 2, palette), std::invalid_argument);
    EXPECT_THROW(platform::surfaceFromIndexed(nullptr, 3, 2, 3, palette), std::invalid_argument);
}

// --- the turned drawing ------------------------------------------------------

// Quarter turns move every pixel onto a pixel, so the whole result is known:
// source pixel (i, j) is box point (i - w/2, j - h/2) about the pivot, turned
// clockwise by the angle and placed at (X, Y). Nothing else may change.
TEST(DrawTurned, QuarterTurnsPlaceEverySourcePixelAndNothingElse)
{
    struct Case {
        int angle, cosA, sinA, srcW, srcH;
    };
    const Case cases[] = {
        {0, 1, 0, 4, 4},  {64, 0, 1, 4, 4},  {128, -1, 0, 4, 4}, {192, 0, -1, 4, 4},
        {0, 1, 0, 4, 2},  {64, 0, 1, 4, 2},  {128, -1, 0, 4, 2}, {192, 0, -1, 4, 2},
    };
    const int X = 5, Y = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + ", source " + std::to_string(c.srcW) + "x" +
                     std::to_string(c.srcH));
        const Surface16 source = numberedSource(c.srcW, c.srcH);
        GuardedSurface dest(10, 10);
        drawTurned(dest.view(), source, X, Y, c.srcW, c.srcH, 0.5, 0.5, static_cast<std::uint8_t>(c.angle), 0);

        Surface16 expected(10, 10);
        expected.fill(kBackground);
        for (int j = 0; j < c.srcH; ++j)
            for (int i = 0; i < c.srcW; ++i) {
                const int cx = i - c.srcW / 2, dy = j - c.srcH / 2;
                expected.setPixel(X + cx * c.cosA - dy * c.sinA, Y + cx * c.sinA + dy * c.cosA, source.pixel(i, j));
            }
        EXPECT_EQ(dest.view(), expected);
        EXPECT_EQ(dest.damagedGuards(), 0);
    }
}

TEST(DrawTurned, QuarterTurnIsClockwiseOnScreen)
{
    const Surface16 source = numberedSource(4, 4);
    Surface16 dest(10, 10);
    drawTurned(dest, source, 5, 5, 4, 4, 0.5, 0.5, 64, 0);
    // The drawn image spans columns 4..7 and rows 3..6: the top-left source
    // pixel is now top-right and the top-right one bottom-right.
    EXPECT_EQ(dest.pixel(7, 3), source.pixel(0, 0));
    EXPECT_EQ(dest.pixel(7, 6), source.pixel(3, 0));
    EXPECT_EQ(dest.pixel(4, 3), source.pixel(0, 3));
}

// At angle 0 the drawing is a nearest-neighbour scale: box offset o takes
// source pixel floor(o * source size / box size) along each axis.
TEST(DrawTurned, AngleZeroIsANearestNeighbourScale)
{
    struct Case {
        int srcW, srcH, boxW, boxH;
        double pivotX, pivotY;
    };
    const Case cases[] = {
        {4, 4, 10, 10, 0.5, 0.5},       {10, 10, 4, 4, 0.5, 0.5}, {3, 5, 7, 2, 0.0, 0.5},
        {180, 180, 200, 200, 0.5, 0.5}, {5, 3, 5, 3, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " into " + std::to_string(c.boxW) +
                     "x" + std::to_string(c.boxH));
        const Surface16 source = numberedSource(c.srcW, c.srcH);
        const int destW = c.boxW + 6, destH = c.boxH + 6;
        const int left = 3, top = 3;
        const int X = left + static_cast<int>(c.boxW * c.pivotX);
        const int Y = top + static_cast<int>(c.boxH * c.pivotY);
        GuardedSurface dest(destW, destH);
        drawTurned(dest.view(), source, X, Y, c.boxW, c.boxH, c.pivotX, c.pivotY, 0, 0);

        Surface16 expected(destW, destH);
        expected.fill(kBackground);
        for (int oy = 0; oy < c.boxH; ++oy)
            for (int ox = 0; ox < c.boxW; ++ox)
                expected.setPixel(left + ox, top + oy, source.pixel(ox * c.srcW / c.boxW, oy * c.srcH / c.boxH));
        EXPECT_EQ(dest.view(), expected);
        EXPECT_EQ(dest.damagedGuards(), 0);
    }
}

// Every angle against a model in plain floating point: turn the surface
// pixel back about (X, Y), scale into the source, take the pixel under it.
// Pixels whose model position lies within a hair of a pixel or source edge
// are skipped, since fixed point may fairly round those either way; all
// others must match, including those at the very ends of every run. The
// boxes have whole pivot points: with half-pixel ones the bounding rule's
// truncated pivot offsets trim the edges, which is that rule, not a fault.
TEST(DrawTurned, EveryAngleMatchesAFloatingPointModel)
{
    struct Case {
        int srcW, srcH, boxW, boxH, destW, destH, X, Y;
    };
    const Case cases[] = {
        {10, 10, 14, 14, 30, 30, 15, 15},
        {6, 9, 12, 8, 24, 24, 12, 11},
        {180, 180, 200, 200, 260, 210, 130, 105}, // the saver's own layout, clipped at top and bottom
    };
    const double margin = 0.02;
    for (const Case& c : cases) {
        const Surface16 source = numberedSource(c.srcW, c.srcH);
        for (int angle = 0; angle < 256; ++angle) {
            Surface16 dest(c.destW, c.destH);
            dest.fill(kBackground);
            drawTurned(dest, source, c.X, c.Y, c.boxW, c.boxH, 0.5, 0.5, static_cast<std::uint8_t>(angle), 0);

            const double theta = angle * 2.0 * std::numbers::pi / 256.0;
            const double co = std::cos(theta), si = std::sin(theta);
            int mismatches = 0;
            for (int py = 0; py < c.destH && mismatches < 5; ++py)
                for (int px = 0; px < c.destW && mismatches < 5; ++px) {
                    const double u = px - c.X, v = py - c.Y;
                    // Turning back by -theta.
                    const double bx = u * co + v * si;
                    const double by = -u * si + v * co;
                    const double sx = c.srcW * 0.5 + bx * c.srcW / c.boxW;
                    const double sy = c.srcH * 0.5 + by * c.srcH / c.boxH;
                    const auto nearEdge = [&](double s) { return std::abs(s - std::round(s)) < margin; };
                    if (nearEdge(sx) || nearEdge(sy))
                        continue;
                    const bool inside = sx > 0 && sy > 0 && sx < c.srcW && sy < c.srcH;
                    const std::uint16_t want =
                        inside ? source.pixel(static_cast<int>(sx), static_cast<int>(sy)) : kBackground;
                    if (dest.pixel(px, py) != want) {
                        ++mismatches;
                        ADD_FAILURE() << c.srcW << "x" << c.srcH << " source, angle " << angle << ", pixel (" << px
                                      << "," << py << "): got " << dest.pixel(px, py) << ", want " << want;
                    }
                }
        }
    }
}

// Both narrow boxes and rows long enough to be drawn several pixels at a
// time, each with black pixels scattered through the source.
TEST(DrawTurned, ColourKeyLeavesTheSurfaceWhereTheSourceIsBlack)
{
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{4, 4}, Case{19, 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Surface16 source = numberedSource(c.w, c.h);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
                if ((i * 7 + j * 3) % 5 == 0)
                    source.setPixel(i, j, 0);
        const int destW = c.w + 4, destH = c.h + 4;
        const int X = 2 + c.w / 2, Y = 2 + c.h / 2;

        Surface16 keyed(destW, destH);
        keyed.fill(kBackground);
        drawTurned(keyed, source, X, Y, c.w, c.h, 0.5, 0.5, 0, 0, ColourKeyMode::On);
        Surface16 unkeyed(destW, destH);
        unkeyed.fill(kBackground);
        drawTurned(unkeyed, source, X, Y, c.w, c.h, 0.5, 0.5, 0, 0, ColourKeyMode::Off);

        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                const std::uint16_t s = source.pixel(i, j);
                EXPECT_EQ(keyed.pixel(2 + i, 2 + j), s == 0 ? kBackground : s) << i << "," << j;
                EXPECT_EQ(unkeyed.pixel(2 + i, 2 + j), s) << i << "," << j;
            }
    }
}

// Drawing partly or wholly off the surface must give exactly the visible
// part of the same drawing made on a surface large enough to hold it all,
// without touching anything around the surface.
TEST(DrawTurned, ClippedDrawingIsTheVisiblePartOfTheWholeOne)
{
    struct Position {
        int x, y;
    };
    const Position positions[] = {{3, 3}, {0, 0}, {6, 6}, {-3, 2}, {3, -4}, {8, 1}, {-5, -5},
                                  {11, 11}, {100, 100}, {-100, 3}, {3, -1000}};
    const int angles[] = {0, 32, 64, 101, 128, 200};
    const Surface16 source = numberedSource(10, 10);
    const int offset = 40; // where the small surface sits inside the large one
    for (const Position& p : positions)
        for (int angle : angles) {
            SCOPED_TRACE("at (" + std::to_string(p.x) + "," + std::to_string(p.y) + "), angle " +
                         std::to_string(angle));
            GuardedSurface small(6, 6);
            drawTurned(small.view(), source, p.x, p.y, 10, 10, 0.5, 0.5, static_cast<std::uint8_t>(angle), 0);

            Surface16 large(90, 90);
            large.fill(kBackground);
            drawTurned(large, source, p.x + offset, p.y + offset, 10, 10, 0.5, 0.5,
                       static_cast<std::uint8_t>(angle), 0);
            Surface16 visible(6, 6);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    visible.setPixel(x, y, large.pixel(x + offset, y + offset));

            EXPECT_EQ(small.view(), visible);
            EXPECT_EQ(small.damagedGuards(), 0);
        }
}

TEST(DrawTurned, EmptyBoxSourceOrSurfaceDrawsNothing)
{
    const Surface16 source = numberedSource(4, 4);
    Surface16 dest(6, 6);
    dest.fill(kBackground);
    const Surface16 before = dest;

    drawTurned(dest, source, 3, 3, 0, 4, 0.5, 0.5, 10, 0);
    drawTurned(dest, source, 3, 3, 4, -2, 0.5, 0.5, 10, 0);
    drawTurned(dest, Surface16(), 3, 3, 4, 4, 0.5, 0.5, 10, 0);
    EXPECT_EQ(dest, before);

    Surface16 empty;
    drawTurned(empty, source, 0, 0, 4, 4, 0.5, 0.5, 10, 0);
    EXPECT_EQ(empty.width(), 0);
}

// The saver advances the angle by its speed every frame in 8-bit arithmetic,
// so after 256 frames it is back at the first angle and the first picture.
TEST(DrawTurned, AFullTurnOfFramesReturnsToTheFirstFrame)
{
    const Surface16 source = numberedSource(10, 10);
    const auto frame = [&](int index, int speed) {
        Surface16 s(20, 20);
        drawTurned(s, source, 10, 10, 14, 14, 0.5, 0.5, static_cast<std::uint8_t>(index * speed), 0);
        return s;
    };
    for (int speed : {1, 3, 7, 100, 255}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        EXPECT_EQ(frame(256, speed), frame(0, speed));
        EXPECT_EQ(frame(256 + 5, speed), frame(5, speed));
        EXPECT_NE(frame(1, speed), frame(0, speed));
    }
}

TEST(DrawTurned, SaverLayoutAtAnEighthTurnIsClippedToTheSurface)
{
    const TurnedBounds b = platform::turnedBounds(130, 105, 200, 200, 0.5, 0.5, 32);
    EXPECT_EQ(b.left, -11);
    EXPECT_EQ(b.right, 271);
    EXPECT_EQ(b.top, -36);
    EXPECT_EQ(b.bottom, 246);
    EXPECT_EQ(b.right - b.left + 1, 283);

    Surface16 source(180, 180);
    source.fill(0xFFFF);
    GuardedSurface dest(260, 210, 0);
    drawTurned(dest.view(), source, 130, 105, 200, 200, 0.5, 0.5, 32, 0);

    EXPECT_EQ(dest.damagedGuards(), 0);
    // The turned square reaches past every edge of the surface, so the
    // drawing runs right up to each of them.
    EXPECT_EQ(dest.view().pixel(0, 105), 0xFFFF);
    EXPECT_EQ(dest.view().pixel(259, 105), 0xFFFF);
    EXPECT_EQ(dest.view().pixel(130, 0), 0xFFFF);
    EXPECT_EQ(dest.view().pixel(130, 209), 0xFFFF);
    EXPECT_EQ(dest.view().pixel(0, 0), 0) << "the turned square's corner gap";
}

namespace {

// A ring about (centreX, centreY) of a size x size source, black inside and
// outside it, with every ring pixel a value of its own.
Surface16 ringSource(int size, double centreX, double centreY, double inner, double outer)
{
    Surface16 s(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            if (r >= inner && r <= outer)
                s.setPixel(x, y, static_cast<std::uint16_t>(1 + (x * 131 + y * 7) % 65000));
        }
    return s;
}

} // namespace

TEST(KeyReach, MeasuresFromThePivotToTheNearestAndFarthestDrawnPoints)
{
    struct Case {
        const char* name;
        int x, y; // the one pixel not of the key, in a 4x4 source
        double pivotX, pivotY;
        double inner, outer;
    };
    const Case cases[] = {
        {"a corner pixel, centre pivot", 0, 0, 0.5, 0.5, std::hypot(1.0, 1.0), std::hypot(2.0, 2.0)},
        {"the pixel under the pivot", 1, 2, 0.4, 0.6, 0.0, std::hypot(0.6, 0.6)},
        {"a pixel level with the pivot", 3, 2, 0.5, 0.625, 1.0, std::hypot(2.0, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface16 source(4, 4);
        source.setPixel(c.x, c.y, 0x1234);
        const platform::KeyReach reach = platform::keyReach(source, c.pivotX, c.pivotY, 0);
        EXPECT_FALSE(reach.allKey);
        EXPECT_NEAR(reach.inner, c.inner, 1e-12);
        EXPECT_NEAR(reach.outer, c.outer, 1e-12);
    }
    EXPECT_TRUE(platform::keyReach(Surface16(4, 4), 0.5, 0.5, 0).allKey);
}

// Passing over the key's reach is only a saving: at every angle, for
// pictures with a hole, without one, off-centre pivots, boxes that shrink,
// stretch or are clipped, the drawing is pixel for pixel the one made
// without it.
TEST(DrawTurned, PassingOverTheKeysReachDrawsTheSame)
{
    Surface16 noise(37, 23);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 10 == 0)
                noise.setPixel(x, y, static_cast<std::uint16_t>(1 + (seed >> 8) % 60000));
        }
    Surface16 centreDot(9, 9);
    centreDot.setPixel(4, 4, 0x7777);
    Surface16 solid(12, 10);
    solid.fill(0x4321);

    struct Picture {
        const char* name;
        Surface16 source;
        double pivotX, pivotY;
    };
    const Picture pictures[] = {
        {"the saver's picture", *platform::decodeBmp(saver::PictureBmp, saver::PictureBmpSize, nullptr), 0.5, 0.5},
        {"a ring as wide as its source", ringSource(180, 90, 90, 70, 90), 0.5, 0.5},
        {"a ring about an off-centre pivot", ringSource(64, 20, 40, 9, 15), 20.0 / 64, 40.0 / 64},
        {"a ring with a hole off the pivot", ringSource(64, 32, 32, 10, 20), 0.3, 0.7},
        {"scattered pixels", noise, 0.5, 0.5},
        {"one pixel under the pivot", centreDot, 0.5, 0.5},
        {"no pixel of the key", solid, 0.5, 0.5},
        {"only the key", Surface16(8, 8), 0.5, 0.5},
    };
    struct Box {
        int destW, destH, x, y, w, h;
    };
    const Box boxes[] = {
        {260, 210, 130, 105, 200, 200}, // the saver's layout
        {90, 80, 45, 40, 61, 47},       // shrunk, and not square
        {300, 260, 150, 130, 250, 230}, // stretched past the surface
        {40, 30, 5, 25, 90, 70},        // mostly off the surface
    };
    for (const Picture& picture : pictures) {
        const platform::KeyReach reach = platform::keyReach(picture.source, picture.pivotX, picture.pivotY, 0);
        for (const Box& box : boxes)
            for (int angle = 0; angle < 256; ++angle) {
                SCOPED_TRACE(std::string(picture.name) + ", box " + std::to_string(box.w) + "x"
                             + std::to_string(box.h) + ", angle " + std::to_string(angle));
                Surface16 plain(box.destW, box.destH);
                plain.fill(kBackground);
                Surface16 passing = plain;
                drawTurned(plain, picture.source, box.x, box.y, box.w, box.h, picture.pivotX, picture.pivotY,
                           static_cast<std::uint8_t>(angle), 0, ColourKeyMode::On);
                drawTurned(passing, picture.source, box.x, box.y, box.w, box.h, picture.pivotX, picture.pivotY,
                           static_cast<std::uint8_t>(angle), 0, ColourKeyMode::On, &reach);
                ASSERT_EQ(passing, plain);
            }
    }
}
