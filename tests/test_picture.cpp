// The built-in picture, read from the bytes compiled into the program and
// measured against what the saver expects of it: the file format the reader takes,
// the 3-3-2 palette, and the gold ring's colours and shape.

#include "saver/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Size = 180;
constexpr double Centre = (Size - 1) / 2.0;
constexpr int PaletteOffset = 14 + 40;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

std::uint32_t le(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The parts of the file the tests look at, with the rows turned top-down.
struct Picture {
    std::size_t size = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::array<Rgb, 256> palette{};
    std::array<int, 256> reserved{};
    std::vector<std::uint8_t> pixels; // Size * Size indices, row 0 at the top

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * Size + x]; }
    Rgb colour(int x, int y) const { return palette[at(x, y)]; }
};

Picture parse(const unsigned char* data, std::size_t size)
{
    Picture p;
    p.size = size;
    if (size < PaletteOffset + 256 * 4 || data[0] != 'B' || data[1] != 'M')
        throw std::runtime_error("not a BMP file");
    p.fileSize = le(data + 2, 4);
    p.pixelOffset = le(data + 10, 4);
    p.headerSize = le(data + 14, 4);
    p.width = static_cast<std::int32_t>(le(data + 18, 4));
    p.height = static_cast<std::int32_t>(le(data + 22, 4));
    p.planes = le(data + 26, 2);
    p.bitsPerPixel = le(data + 28, 2);
    p.compression = le(data + 30, 4);
    p.coloursUsed = le(data + 46, 4);
    for (int i = 0; i < 256; ++i) {
        const unsigned char* e = data + PaletteOffset + i * 4; // blue, green, red, reserved
        p.palette[i] = {e[2], e[1], e[0]};
        p.reserved[i] = e[3];
    }
    if (p.width != Size || p.height != Size || p.bitsPerPixel != 8)
        return p; // the format test reports what is wrong
    const std::size_t stride = (Size + 3) / 4 * 4;
    if (p.pixelOffset + stride * Size > size)
        throw std::runtime_error("pixel data runs past the end of the file");
    p.pixels.resize(Size * Size);
    for (int y = 0; y < Size; ++y) {
        const unsigned char* row = data + p.pixelOffset + (Size - 1 - y) * stride; // stored bottom-up
        for (int x = 0; x < Size; ++x)
            p.pixels[static_cast<std::size_t>(y) * Size + x] = row[x];
    }
    return p;
}

// Where a ray from the centre first and last meets the figure. Angles are in
// degrees, counter-clockwise from the right.
struct Crossing {
    double inner = -1.0;
    double outer = -1.0;
    double width() const { return outer - inner; }
};

Crossing cross(const Picture& p, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    Crossing c;
    for (double r = 0.0;; r += 0.25) {
        const int x = static_cast<int>(std::floor(Centre + r * std::cos(a) + 0.5));
        const int y = static_cast<int>(std::floor(Centre - r * std::sin(a) + 0.5));
        if (x < 0 || y < 0 || x >= Size || y >= Size)
            break;
        if (p.at(x, y) != 0) {
            if (c.inner < 0.0)
                c.inner = r;
            c.outer = r;
        }
    }
    return c;
}

// Counts the connected regions of pixels that are (or are not) the
// background, with 8 or 4 neighbours.
int regions(const Picture& p, bool background, bool diagonals)
{
    std::vector<bool> seen(Size * Size, false);
    int count = 0;
    for (int start = 0; start < Size * Size; ++start) {
        if (seen[start] || (p.pixels[start] == 0) != background)
            continue;
        ++count;
        std::vector<int> stack{start};
        seen[start] = true;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % Size;
            const int y = i / Size;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0))
                        continue;
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= Size || ny >= Size)
                        continue;
                    const int n = ny * Size + nx;
                    if (!seen[n] && (p.pixels[n] == 0) == background) {
                        seen[n] = true;
                        stack.push_back(n);
                    }
                }
            }
        }
    }
    return count;
}

// The crest stands on the outer edge between these directions.
constexpr double CrestFrom = 50.0;
constexpr double CrestTo = 95.0;

bool inCrest(double degrees) { return degrees > CrestFrom && degrees < CrestTo; }

double meanWidth(const Picture& p, double from, double to)
{
    double sum = 0.0;
    int n = 0;
    for (double d = from; d <= to; d += 1.0, ++n)
        sum += cross(p, d).width();
    return sum / n;
}

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { picture = new Picture(parse(saver::PictureBmp, saver::PictureBmpSize)); }
    static void TearDownTestSuite()
    {
        delete picture;
        picture = nullptr;
    }
    static const Picture& pic() { return *picture; }

private:
    static inline Picture* picture = nullptr;
};

TEST_F(PictureTest, IsAnUncompressedEightBitBmpWithItsPalette)
{
    const Picture& p = pic();
    EXPECT_EQ(p.fileSize, p.size);
    EXPECT_EQ(p.headerSize, 40u); // BITMAPINFOHEADER
    EXPECT_EQ(p.width, Size);
    EXPECT_EQ(p.height, Size); // positive: rows bottom-up
    EXPECT_EQ(p.planes, 1u);
    EXPECT_EQ(p.bitsPerPixel, 8u);
    EXPECT_EQ(p.compression, 0u); // BI_RGB
    EXPECT_EQ(p.coloursUsed, 256u);
    EXPECT_EQ(p.pixelOffset, PaletteOffset + 256u * 4u);
    EXPECT_EQ(p.size, p.pixelOffset + Size * Size); // 180 is a multiple of 4: no row padding
    ASSERT_EQ(p.pixels.size(), static_cast<std::size_t>(Size * Size));
}

TEST_F(PictureTest, PaletteIsTheThreeThreeTwoCube)
{
    constexpr std::array<int, 8> redGreen{0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xFF};
    constexpr std::array<int, 4> blue{0x00, 0x40, 0x80, 0xFF};
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pic().palette[i], (Rgb{redGreen[i >> 5], redGreen[(i >> 2) & 7], blue[i & 3]}));
        EXPECT_EQ(pic().reserved[i], 0);
    }
    EXPECT_EQ(pic().palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(pic().palette[255], (Rgb{255, 255, 255}));
}

TEST_F(PictureTest, ColoursAreGoldOnBlack)
{
    const Picture& p = pic();
    std::set<int> used;
    long figure = 0;
    double r = 0.0, g = 0.0, b = 0.0;
    int highlights = 0;
    std::set<int> shadowReds;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            if (p.at(x, y) == 0)
                continue;
            const Rgb c = p.colour(x, y);
            used.insert(p.at(x, y));
            ++figure;
            r += c.r;
            g += c.g;
            b += c.b;
            if (c == Rgb{255, 255, 128})
                ++highlights;
            // The ring never fades towards the background: even its deepest
            // shadow keeps some red, and the darkest tones are pure red-brown.
            EXPECT_GE(c.r, 32) << "at " << x << "," << y;
            if (c.r <= 64) {
                EXPECT_EQ(c.g, 0) << "at " << x << "," << y;
                EXPECT_EQ(c.b, 0) << "at " << x << "," << y;
                shadowReds.insert(c.r);
            }
        }
    }
    ASSERT_GT(figure, 0);
    const double black = 1.0 - static_cast<double>(figure) / (Size * Size);
    EXPECT_GE(black, 0.80);
    EXPECT_LE(black, 0.86);
    EXPECT_GE(used.size(), 60u);
    EXPECT_LE(used.size(), 80u);
    EXPECT_NEAR(r / figure, 150.0, 8.0);
    EXPECT_NEAR(g / figure, 105.0, 8.0);
    EXPECT_NEAR(b / figure, 41.0, 8.0);
    EXPECT_GE(highlights, 20) << "pale yellow specular highlights";
    EXPECT_EQ(shadowReds, (std::set<int>{32, 64})) << "red-brown shadows";
}

TEST_F(PictureTest, RingIsCentredWithItsEdgesInRange)
{
    const Picture& p = pic();
    for (int d = 0; d < 360; ++d) {
        if (inCrest(d))
            continue;
        SCOPED_TRACE(d);
        const Crossing c = cross(p, d);
        EXPECT_GE(c.outer, 85.5);
        EXPECT_LE(c.outer, 91.5);
        EXPECT_GE(c.inner, 68.5);
        EXPECT_LE(c.inner, 79.5);
    }

    // One piece with no holes: black is only the hole in the middle and the
    // surround, so no ring pixel falls through to the key colour and no
    // stray speck floats beside the ring.
    EXPECT_EQ(regions(p, false, true), 1);
    EXPECT_EQ(regions(p, true, false), 2);

    double sx = 0.0, sy = 0.0;
    long n = 0;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            if (p.at(x, y) != 0) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sx / n, Centre, 1.5);
    EXPECT_NEAR(sy / n, Centre, 1.5);
}

TEST_F(PictureTest, BandIsWidestOnTheRightAndNarrowestAtTheUpperLeft)
{
    const Picture& p = pic();
    const double right = meanWidth(p, -5.0, 5.0);
    const double upperLeft = meanWidth(p, 125.0, 145.0);
    EXPECT_NEAR(right, 17.0, 1.5);
    EXPECT_NEAR(upperLeft, 9.0, 1.5);

    // Seen in 15-degree sectors outside the crest, the right is the widest
    // and the upper left among the narrowest.
    double widest = 0.0, widestAt = 0.0, narrowest = 1e9;
    for (int from = -7; from < 353; from += 15) {
        if (inCrest(from) || inCrest(from + 14))
            continue;
        const double w = meanWidth(p, from, from + 14);
        if (w > widest) {
            widest = w;
            widestAt = from + 7;
        }
        narrowest = std::min(narrowest, w);
    }
    EXPECT_EQ(widestAt, 0.0);
    EXPECT_LE(meanWidth(p, 128.0, 142.0), narrowest + 1.0);
}

TEST_F(PictureTest, CrestStandsOutJustRightOfTwelveOClock)
{
    const Picture& p = pic();
    double farthest = 0.0, farthestAt = 0.0;
    for (double d = 0.0; d < 360.0; d += 0.5) {
        const double outer = cross(p, d).outer;
        if (outer > farthest) {
            farthest = outer;
            farthestAt = d;
        }
    }
    EXPECT_GT(farthest, 91.0);
    EXPECT_GT(farthestAt, 55.0) << "right of the vertical, near it";
    EXPECT_LT(farthestAt, 88.0);
}

} // namespace
