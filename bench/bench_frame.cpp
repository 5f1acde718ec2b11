// The saver's per-frame software work: clear the 260x210 drawing surface,
// then draw the 180x180 picture turned and scaled to 200x200 about the
// surface centre with black as the colour key. The same work done by pixman
// (nearest filter, affine transform, OVER onto r5g6b5) runs alongside as the
// yardstick. Each iteration is one frame; the angle steps through all 256
// values in turn.

#include "platform/gfx/DrawTurned.h"
#include "platform/gfx/Surface.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kSurfaceW = 260;
constexpr int kSurfaceH = 210;
constexpr int kPictureSize = 180;
constexpr int kBox = 200;
constexpr int kCentreX = 130;
constexpr int kCentreY = 105;

struct Colour {
    std::uint8_t r, g, b;
};

// A stand-in for the saver's picture: a ring of radii 70 to 90 with colours
// varying round it, black (transparent) everywhere else.
bool inRing(int x, int y, Colour& colour)
{
    const double dx = x + 0.5 - kPictureSize / 2.0;
    const double dy = y + 0.5 - kPictureSize / 2.0;
    const double r = std::hypot(dx, dy);
    if (r < 70.0 || r > 90.0)
        return false;
    const double t = std::atan2(dy, dx);
    colour = {static_cast<std::uint8_t>(128 + 127 * std::cos(t)),
              static_cast<std::uint8_t>(128 + 127 * std::cos(t + 2.1)),
              static_cast<std::uint8_t>(128 + 127 * std::cos(t + 4.2))};
    return true;
}

platform::Surface16 ringSurface()
{
    platform::Surface16 s(kPictureSize, kPictureSize);
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            Colour c{};
            if (inRing(x, y, c))
                s.setPixel(x, y, std::max<std::uint16_t>(1, platform::rgb565(c.r, c.g, c.b)));
        }
    return s;
}

int countNonZero(const std::uint16_t* pixels, std::size_t count)
{
    return static_cast<int>(std::count_if(pixels, pixels + count, [](std::uint16_t p) { return p != 0; }));
}

void BM_FrameOurs(benchmark::State& state)
{
    const platform::Surface16 picture = ringSurface();
    // As the saver draws: passing over the ring's hole and corners, with
    // the key's reach worked out once (or, with the argument 0, without).
    const platform::KeyReach reach = platform::keyReach(picture, 0.5, 0.5, 0);
    const platform::KeyReach* passing = state.range(0) ? &reach : nullptr;
    platform::Surface16 surface(kSurfaceW, kSurfaceH);
    const auto frame = [&](std::uint8_t angle) {
        surface.fill(0);
        platform::drawTurned(surface, picture, kCentreX, kCentreY, kBox, kBox, 0.5, 0.5, angle, 0,
                             platform::ColourKeyMode::On, passing);
    };
    unsigned angle = 0;
    for (auto _ : state) {
        frame(static_cast<std::uint8_t>(angle++));
        benchmark::DoNotOptimize(surface.scanline(0));
        benchmark::ClobberMemory();
    }
    // Pixels drawn at an eighth turn, to see both sides do the same work.
    frame(32);
    state.counters["drawn_px"] = countNonZero(surface.scanline(0), static_cast<std::size_t>(kSurfaceW) * kSurfaceH);
}
BENCHMARK(BM_FrameOurs)->Arg(1)->Arg(0);

// The same frame with the caches emptied before it, as the saver meets it
// after 60 ms asleep: 32 MB, more than the caches hold, is written over first,
// outside the timed part.
void BM_FrameOursCold(benchmark::State& state)
{
    const platform::Surface16 picture = ringSurface();
    const platform::KeyReach reach = platform::keyReach(picture, 0.5, 0.5, 0);
    const platform::KeyReach* passing = state.range(0) ? &reach : nullptr;
    platform::Surface16 surface(kSurfaceW, kSurfaceH);
    std::vector<std::uint8_t> evict(std::size_t{32} << 20);
    unsigned angle = 0;
    std::uint8_t stamp = 0;
    for (auto _ : state) {
        std::fill(evict.begin(), evict.end(), ++stamp);
        benchmark::DoNotOptimize(evict.data());
        const auto start = std::chrono::steady_clock::now();
        surface.fill(0);
        platform::drawTurned(surface, picture, kCentreX, kCentreY, kBox, kBox, 0.5, 0.5,
                             static_cast<std::uint8_t>(angle++), 0, platform::ColourKeyMode::On, passing);
        benchmark::DoNotOptimize(surface.scanline(0));
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FrameOursCold)->Arg(1)->Arg(0)->UseManualTime()->Iterations(2000);

void BM_FramePixman(benchmark::State& state)
{
    std::vector<std::uint32_t> pictureBits(static_cast<std::size_t>(kPictureSize) * kPictureSize, 0);
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            Colour c{};
            if (inRing(x, y, c))
                pictureBits[static_cast<std::size_t>(y) * kPictureSize + x] =
                    0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    // 16-bit pixels, rows 520 bytes apart: a whole number of 32-bit words.
    std::vector<std::uint32_t> surfaceBits(static_cast<std::size_t>(kSurfaceW) * kSurfaceH / 2, 0);
    const int strideWords = kSurfaceW / 2;

    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_a8r8g8b8, kPictureSize, kPictureSize,
                                                       pictureBits.data(), kPictureSize * 4);
    pixman_image_t* surface =
        pixman_image_create_bits(PIXMAN_r5g6b5, kSurfaceW, kSurfaceH, surfaceBits.data(), kSurfaceW * 2);
    pixman_image_set_filter(picture, PIXMAN_FILTER_NEAREST, nullptr, 0);

    const double scale = static_cast<double>(kPictureSize) / kBox;
    const auto frame = [&](std::uint8_t a) {
        pixman_fill(surfaceBits.data(), strideWords, 16, 0, 0, kSurfaceW, kSurfaceH, 0);

        // Surface to picture: back about the centre by the angle, then scale.
        const double theta = a * 2.0 * std::numbers::pi / 256.0;
        const double c = std::cos(theta) * scale, s = std::sin(theta) * scale;
        pixman_f_transform ft{};
        ft.m[0][0] = c;
        ft.m[0][1] = s;
        ft.m[0][2] = kPictureSize / 2.0 - (c * kCentreX + s * kCentreY);
        ft.m[1][0] = -s;
        ft.m[1][1] = c;
        ft.m[1][2] = kPictureSize / 2.0 - (-s * kCentreX + c * kCentreY);
        ft.m[2][2] = 1.0;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &ft);
        pixman_image_set_transform(picture, &t);

        // Only the turned box's bounding rectangle, as our own drawing does.
        const platform::TurnedBounds b = platform::turnedBounds(kCentreX, kCentreY, kBox, kBox, 0.5, 0.5, a);
        const int left = std::max(b.left, 0), top = std::max(b.top, 0);
        const int right = std::min(b.right, kSurfaceW - 1), bottom = std::min(b.bottom, kSurfaceH - 1);
        pixman_image_composite32(PIXMAN_OP_OVER, picture, nullptr, surface, left, top, 0, 0, left, top,
                                 right - left + 1, bottom - top + 1);
    };
    unsigned angle = 0;
    for (auto _ : state) {
        frame(static_cast<std::uint8_t>(angle++));
        benchmark::DoNotOptimize(surfaceBits.data());
        benchmark::ClobberMemory();
    }
    frame(32);
    state.counters["drawn_px"] = countNonZero(reinterpret_cast<const std::uint16_t*>(surfaceBits.data()),
                                              static_cast<std::size_t>(kSurfaceW) * kSurfaceH);
    pixman_image_unref(surface);
    pixman_image_unref(picture);
}
BENCHMARK(BM_FramePixman);

} // namespace
