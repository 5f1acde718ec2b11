#include "platform/gfx/DrawTurned.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// One table serves both cosine and sine: sin t = cos(t - pi/2), which is a
// quarter turn (64 steps) back in the table.
const std::array<double, 256>& cosineTable()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = std::cos(i * 2.0 * std::numbers::pi / 256.0);
        return t;
    }();
    return table;
}

double cosOf(unsigned angle) { return cosineTable()[angle & 255u]; }
double sinOf(unsigned angle) { return cosineTable()[(angle + 192u) & 255u]; }

std::int64_t floorDiv(std::int64_t n, std::int64_t d) // d > 0
{
    std::int64_t q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

std::int64_t ceilDiv(std::int64_t n, std::int64_t d) // d > 0
{
    return -floorDiv(-n, d);
}

// Narrows [lo, hi] to the steps i for which 0 <= start + i * step < limit.
// Positions move linearly along a row, so the steps inside the source form
// one run and its ends can be solved for instead of testing every pixel.
void narrowRun(std::int64_t start, std::int64_t step, std::int64_t limit, std::int64_t& lo, std::int64_t& hi)
{
    if (step == 0) {
        if (start < 0 || start >= limit)
            hi = lo - 1;
    } else if (step > 0) {
        lo = std::max(lo, ceilDiv(-start, step));
        hi = std::min(hi, floorDiv(limit - 1 - start, step));
    } else {
        lo = std::max(lo, ceilDiv(start - (limit - 1), -step));
        hi = std::min(hi, floorDiv(start, -step));
    }
}

#if defined(__SSE2__)
// Eight pixels at a time with the same positions as the scalar loop. Within
// a run every position lies inside the source, so it fits 32 bits and its
// whole part 16; putting a pixel's column in the low half of a 32-bit lane
// and its row in the high half lets one pmaddwd form column + row * pitch.
// The key is applied as a blend with what the surface already holds. Needs
// source sizes and pitch below 32768; returns how many pixels it drew.
template <bool UseKey>
std::int64_t drawRunWide(std::uint16_t* out, const std::uint16_t* src, int srcPitch, std::int64_t px,
                         std::int64_t py, std::int64_t stepX, std::int64_t stepY, std::int64_t count,
                         std::uint16_t key)
{
    const auto lane = [](std::int64_t start, std::int64_t step, int k) {
        return static_cast<std::int32_t>(start + k * step);
    };
    __m128i x0 = _mm_setr_epi32(lane(px, stepX, 0), lane(px, stepX, 1), lane(px, stepX, 2), lane(px, stepX, 3));
    __m128i x1 = _mm_setr_epi32(lane(px, stepX, 4), lane(px, stepX, 5), lane(px, stepX, 6), lane(px, stepX, 7));
    __m128i y0 = _mm_setr_epi32(lane(py, stepY, 0), lane(py, stepY, 1), lane(py, stepY, 2), lane(py, stepY, 3));
    __m128i y1 = _mm_setr_epi32(lane(py, stepY, 4), lane(py, stepY, 5), lane(py, stepY, 6), lane(py, stepY, 7));
    // Lanes that step past the run may wrap; they are never used.
    const __m128i stepX8 = _mm_set1_epi32(static_cast<std::int32_t>(8 * stepX));
    const __m128i stepY8 = _mm_set1_epi32(static_cast<std::int32_t>(8 * stepY));
    const __m128i rowMask = _mm_set1_epi32(static_cast<std::int32_t>(0xFFFF0000u));
    const __m128i weights = _mm_set1_epi32((srcPitch << 16) | 1);
    const __m128i keys = _mm_set1_epi16(static_cast<short>(key));

    alignas(16) std::int32_t index[8];
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i at0 = _mm_or_si128(_mm_and_si128(y0, rowMask), _mm_srli_epi32(x0, 16));
        const __m128i at1 = _mm_or_si128(_mm_and_si128(y1, rowMask), _mm_srli_epi32(x1, 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_madd_epi16(at0, weights));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4), _mm_madd_epi16(at1, weights));

        __m128i pixels = _mm_cvtsi32_si128(src[index[0]]);
        pixels = _mm_insert_epi16(pixels, src[index[1]], 1);
        pixels = _mm_insert_epi16(pixels, src[index[2]], 2);
        pixels = _mm_insert_epi16(pixels, src[index[3]], 3);
        pixels = _mm_insert_epi16(pixels, src[index[4]], 4);
        pixels = _mm_insert_epi16(pixels, src[index[5]], 5);
        pixels = _mm_insert_epi16(pixels, src[index[6]], 6);
        pixels = _mm_insert_epi16(pixels, src[index[7]], 7);

        __m128i* target = reinterpret_cast<__m128i*>(out + i);
        if constexpr (UseKey) {
            const __m128i keep = _mm_cmpeq_epi16(pixels, keys);
            const __m128i old = _mm_loadu_si128(target);
            pixels = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, pixels));
        }
        _mm_storeu_si128(target, pixels);

        x0 = _mm_add_epi32(x0, stepX8);
        x1 = _mm_add_epi32(x1, stepX8);
        y0 = _mm_add_epi32(y0, stepY8);
        y1 = _mm_add_epi32(y1, stepY8);
    }
    return i;
}
#endif

template <bool UseKey>
void drawRun(std::uint16_t* out, const std::uint16_t* src, std::ptrdiff_t srcPitch, std::int64_t px,
             std::int64_t py, std::int64_t stepX, std::int64_t stepY, std::int64_t count, std::uint16_t key,
             [[maybe_unused]] bool wide)
{
    std::int64_t i = 0;
#if defined(__SSE2__)
    if (wide && count >= 8) {
        i = drawRunWide<UseKey>(out, src, static_cast<int>(srcPitch), px, py, stepX, stepY, count, key);
        px += i * stepX;
        py += i * stepY;
    }
#endif
    for (; i < count; ++i) {
        const std::uint16_t s = src[(py >> 16) * srcPitch + (px >> 16)];
        if (!UseKey || s != key)
            out[i] = s;
        px += stepX;
        py += stepY;
    }
}

// The fixed-point steps lose up to a unit (1/65536 pixel) each to
// truncation, so a position that lies exactly on a source pixel boundary in
// exact arithmetic (every tenth pixel at 180/200) would creep just below it
// and pick the pixel before. Starting 1/256 pixel further on absorbs that
// creep across boxes of a few hundred pixels while staying well below the
// finest fraction such scales produce.
constexpr std::int64_t kStartNudge = 256;

// What a key's reach is narrowed by before pixels are passed over, in
// source pixels: far more than the rounding of the sums below, so a pixel
// passed over is surely in the key's reach.
constexpr double kReachSlack = 0.5;

// The steps i (real numbers) at which the points (x0 + i dx, y0 + i dy)
// lie within radius of the origin: false if none do.
bool stepsWithin(double x0, double y0, double dx, double dy, double radius, double& first, double& last)
{
    const double a = dx * dx + dy * dy;
    const double halfB = x0 * dx + y0 * dy;
    const double c = x0 * x0 + y0 * y0 - radius * radius;
    if (a == 0.0) {
        first = -std::numeric_limits<double>::infinity();
        last = std::numeric_limits<double>::infinity();
        return c <= 0.0;
    }
    const double discriminant = halfB * halfB - a * c;
    if (discriminant < 0.0)
        return false;
    const double root = std::sqrt(discriminant);
    first = (-halfB - root) / a;
    last = (-halfB + root) / a;
    return true;
}

} // namespace

KeyReach keyReach(const Surface16& source, double pivotX, double pivotY, std::uint16_t colourKey)
{
    KeyReach reach;
    reach.inner = std::numeric_limits<double>::infinity();
    const double centreX = source.width() * pivotX;
    const double centreY = source.height() * pivotY;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint16_t* row = source.scanline(y);
        for (int x = 0; x < source.width(); ++x) {
            if (row[x] == colourKey)
                continue;
            reach.allKey = false;
            // The positions that fall in this pixel make up the square
            // [x, x + 1) by [y, y + 1).
            const double nearX = std::max({ x - centreX, centreX - (x + 1), 0.0 });
            const double nearY = std::max({ y - centreY, centreY - (y + 1), 0.0 });
            const double farX = std::max(std::abs(x - centreX), std::abs(x + 1 - centreX));
            const double farY = std::max(std::abs(y - centreY), std::abs(y + 1 - centreY));
            reach.inner = std::min(reach.inner, std::hypot(nearX, nearY));
            reach.outer = std::max(reach.outer, std::hypot(farX, farY));
        }
    }
    if (reach.allKey)
        reach.inner = 0.0;
    return reach;
}

std::uint16_t rgb565(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

Surface16 surfaceFromIndexed(const std::uint8_t* pixels, int width, int height, int pitchBytes,
                             const std::array<Rgb, 256>& palette)
{
    if (width < 0 || height < 0 || pitchBytes < width)
        throw std::invalid_argument("surfaceFromIndexed: bad picture geometry");
    if (pixels == nullptr && width > 0 && height > 0)
        throw std::invalid_argument("surfaceFromIndexed: no pixels");

    std::array<std::uint16_t, 256> lookup{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        lookup[i] = rgb565(palette[i].r, palette[i].g, palette[i].b);

    Surface16 result(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        std::uint16_t* out = result.scanline(y);
        for (int x = 0; x < width; ++x)
            out[x] = lookup[in[x]];
    }
    return result;
}

TurnedBounds turnedBounds(int x, int y, int width, int height, double pivotX, double pivotY,
                          std::uint8_t angle)
{
    const double cosA = cosOf(angle);
    const double sinA = sinOf(angle);

    // The box's pixels are the points x2 in [0, width), y2 in [0, height),
    // and each is drawn wherever its turned point lands. The corners are
    // taken at width and height rather than width - 1 and height - 1: points
    // between the last pixel and the far edge still sample the last source
    // row and column, and with the narrower hull a turned drawing would lose
    // those pixels of its outermost ring at some angles.
    const int corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    TurnedBounds b{};
    for (int i = 0; i < 4; ++i) {
        const double c = std::trunc(corners[i][0] - width * pivotX);
        const double d = std::trunc(corners[i][1] - height * pivotY);
        const int sx = x + static_cast<int>(c * cosA - d * sinA);
        const int sy = y + static_cast<int>(c * sinA + d * cosA);
        if (i == 0) {
            b = {sx, sy, sx, sy};
        } else {
            b.left = std::min(b.left, sx);
            b.right = std::max(b.right, sx);
            b.top = std::min(b.top, sy);
            b.bottom = std::max(b.bottom, sy);
        }
    }
    return b;
}

void drawTurned(Surface16& dest, const Surface16& source, int x, int y, int width, int height,
                double pivotX, double pivotY, std::uint8_t angle, std::uint16_t colourKey,
                ColourKeyMode keyMode, const KeyReach* reach)
{
    if (width <= 0 || height <= 0 || source.empty() || dest.empty())
        return;
    if (keyMode != ColourKeyMode::On)
        reach = nullptr;
    if (reach && reach->allKey)
        return;

    const TurnedBounds bounds = turnedBounds(x, y, width, height, pivotX, pivotY, angle);
    const int left = std::max(bounds.left, 0);
    const int top = std::max(bounds.top, 0);
    const int right = std::min(bounds.right, dest.width() - 1);
    const int bottom = std::min(bounds.bottom, dest.height() - 1);
    if (left > right || top > bottom)
        return;

    // Turning back is turning by -angle, looked up in the same table.
    const unsigned back = (256u - angle) & 255u;
    const auto cosN = static_cast<std::int64_t>(cosOf(back) * 65536.0);
    const auto sinN = static_cast<std::int64_t>(sinOf(back) * 65536.0);

    const std::int64_t srcW = source.width();
    const std::int64_t srcH = source.height();
    // Source steps in 16.16 for one surface pixel to the right (along a row)
    // and one surface pixel down (from row to row).
    const std::int64_t rowStepX = cosN * srcW / width;
    const std::int64_t rowStepY = sinN * srcH / height;
    const std::int64_t downStepX = -sinN * srcW / width;
    const std::int64_t downStepY = cosN * srcH / height;

    // Sub-pixel convention: a surface pixel is sampled at its own integer
    // coordinates, the exact inverse of the point map that places box point
    // (x2, y2) on the surface. The first pixel's source position comes from
    // its offset to (x, y) times the steps, measured from the source pivot;
    // measuring from the pivot rather than from a corner keeps the steps'
    // truncation error to half the box either way. At angle 0 surface pixel
    // x + k therefore shows source column floor((width * pivotX + k) *
    // srcW / width): an exact copy when the sizes match and a plain
    // nearest-neighbour scale when they don't. A quarter turn about (x, y),
    // a pixel corner, moves the drawn pixels by one, as the point map says.
    const auto pivotSrcX = static_cast<std::int64_t>(srcW * pivotX * 65536.0);
    const auto pivotSrcY = static_cast<std::int64_t>(srcH * pivotY * 65536.0);
    const std::int64_t u0 = left - x;
    const std::int64_t v0 = top - y;
    std::int64_t rowX = pivotSrcX + u0 * rowStepX + v0 * downStepX + kStartNudge;
    std::int64_t rowY = pivotSrcY + u0 * rowStepY + v0 * downStepY + kStartNudge;

    const std::int64_t limitX = srcW << 16;
    const std::int64_t limitY = srcH << 16;
    const std::int64_t lastColumn = right - left;
    const std::uint16_t* src = source.scanline(0);
    const std::ptrdiff_t srcPitch = source.pitch();
    const bool wide = srcW < 32768 && srcH < 32768 && srcPitch < 32768;

    // Narrows a row's steps lo..hi to those inside the key's outer reach,
    // and finds skipFrom..skipTo, those inside its inner reach; false if
    // none is left. The positions are taken from the pivot, in source pixels.
    const double centreX = srcW * pivotX;
    const double centreY = srcH * pivotY;
    const double stepX = rowStepX / 65536.0;
    const double stepY = rowStepY / 65536.0;
    const auto keyedSteps = [&](const KeyReach& keyed, std::int64_t startX, std::int64_t startY, std::int64_t& lo,
                                std::int64_t& hi, std::int64_t& skipFrom, std::int64_t& skipTo) {
        const double x0 = startX / 65536.0 - centreX;
        const double y0 = startY / 65536.0 - centreY;
        // Real bounds are kept within lo - 1..hi + 1 before they become
        // whole steps.
        const auto clamp = [&](double step) {
            return std::clamp(step, static_cast<double>(lo - 1), static_cast<double>(hi + 1));
        };
        double first = 0.0;
        double last = 0.0;
        if (!stepsWithin(x0, y0, stepX, stepY, keyed.outer + kReachSlack, first, last))
            return false;
        lo = std::max(lo, static_cast<std::int64_t>(std::ceil(clamp(first))));
        hi = std::min(hi, static_cast<std::int64_t>(std::floor(clamp(last))));
        if (lo > hi)
            return false;
        const double hole = keyed.inner - kReachSlack;
        if (hole > 0.0 && stepsWithin(x0, y0, stepX, stepY, hole, first, last)) {
            // Only the steps strictly between the two.
            skipFrom = static_cast<std::int64_t>(std::floor(clamp(first))) + 1;
            skipTo = static_cast<std::int64_t>(std::ceil(clamp(last))) - 1;
        }
        return true;
    };

    for (int row = top; row <= bottom; ++row, rowX += downStepX, rowY += downStepY) {
        std::int64_t lo = 0;
        std::int64_t hi = lastColumn;
        narrowRun(rowX, rowStepX, limitX, lo, hi);
        narrowRun(rowY, rowStepY, limitY, lo, hi);
        if (lo > hi)
            continue;
        // Steps lo..hi of the row, of which skipFrom..skipTo are passed over.
        std::int64_t skipFrom = hi + 1;
        std::int64_t skipTo = hi;
        if (reach && !keyedSteps(*reach, rowX, rowY, lo, hi, skipFrom, skipTo))
            continue;
        const auto draw = [&](std::int64_t from, std::int64_t to) {
            if (from > to)
                return;
            std::uint16_t* out = dest.scanline(row) + left + from;
            const std::int64_t px = rowX + from * rowStepX;
            const std::int64_t py = rowY + from * rowStepY;
            if (keyMode == ColourKeyMode::On)
                drawRun<true>(out, src, srcPitch, px, py, rowStepX, rowStepY, to - from + 1, colourKey, wide);
            else
                drawRun<false>(out, src, srcPitch, px, py, rowStepX, rowStepY, to - from + 1, colourKey, wide);
        };
        draw(lo, std::min(hi, skipFrom - 1));
        draw(std::max(lo, skipTo + 1), hi);
    }
}

} // namespace platform
