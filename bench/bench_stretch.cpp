// The present's software work: the saver's 260x210 frame (the ring turned a
// step further each time) stretched to the screen, at 640x480 in RGB565 and
// at 1024x768 in 32-bit pixels through the palette. Three ways: the plain
// per-pixel stretch the saver used to do (way 0), the prepared stretch over
// the whole screen (way 1), and the prepared stretch redoing only what
// changed since the previous frame (way 2).

#include "platform/gfx/DrawTurned.h"
#include "platform/gfx/Stretch.h"
#include "platform/gfx/Surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The stretch as it was: the column table made afresh and every pixel
// looked up on its own, repeated rows copied.
void plainStretch(const platform::Surface16& source, std::uint8_t* dest, int width, int height, int pitchBytes,
                  int bytesPerPixel, const std::vector<std::uint32_t>* palette)
{
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<int>((2LL * x + 1) * source.width() / (2LL * width));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dest + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        const int sourceRow = static_cast<int>((2LL * y + 1) * source.height() / (2LL * height));
        if (sourceRow == previous) {
            std::memcpy(row, row - pitchBytes, rowBytes);
            continue;
        }
        previous = sourceRow;
        const std::uint16_t* from = source.scanline(sourceRow);
        if (!palette) {
            auto* to = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < width; ++x)
                to[x] = from[columns[static_cast<std::size_t>(x)]];
        } else {
            auto* to = reinterpret_cast<std::uint32_t*>(row);
            for (int x = 0; x < width; ++x)
                to[x] = (*palette)[from[columns[static_cast<std::size_t>(x)]]];
        }
    }
}

platform::Surface16 ring()
{
    platform::Surface16 s(180, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 180; ++x) {
            const double dx = x + 0.5 - 90, dy = y + 0.5 - 90, r = std::hypot(dx, dy);
            if (r >= 70 && r <= 90)
                s.setPixel(x, y, static_cast<std::uint16_t>(0x8000 | ((x * 7 + y * 13) & 0x7FFF)));
        }
    return s;
}

struct Frames {
    platform::Surface16 picture = ring();
    platform::Surface16 surface { 260, 210 };
    unsigned angle = 0;
    const platform::Surface16& next()
    {
        surface.fill(0);
        platform::drawTurned(surface, picture, 130, 105, 200, 200, 0.5, 0.5, static_cast<std::uint8_t>(angle++), 0);
        return surface;
    }
};

std::vector<std::uint32_t> palette32()
{
    std::vector<std::uint32_t> p(65536);
    for (std::uint32_t v = 0; v < 65536; ++v)
        p[v] = ((v >> 11) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3);
    return p;
}

enum Way { Plain, Whole, Changed };

void BM_Present(benchmark::State& state)
{
    const auto way = static_cast<Way>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const int bytes = static_cast<int>(state.range(3));
    const std::vector<std::uint32_t> palette = palette32();
    const std::vector<std::uint32_t>* through = bytes == 4 ? &palette : nullptr;
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(width * height * bytes));
    Frames frames;
    platform::NearestStretch stretcher;
    // Frame drawing is the same for all three; only the stretch is timed.
    for (auto _ : state) {
        state.PauseTiming();
        const platform::Surface16& frame = frames.next();
        state.ResumeTiming();
        if (way == Plain)
            plainStretch(frame, screen.data(), width, height, width * bytes, bytes, through);
        else if (way == Whole)
            stretcher.copy(frame, screen.data(), width, height, width * bytes, bytes, through);
        else
            benchmark::DoNotOptimize(
                stretcher.copyChanged(frame, screen.data(), width, height, width * bytes, bytes, through));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Present)
    ->ArgNames({ "way", "w", "h", "bytes" })
    ->Args({ Plain, 640, 480, 2 })
    ->Args({ Whole, 640, 480, 2 })
    ->Args({ Changed, 640, 480, 2 })
    ->Args({ Plain, 1024, 768, 4 })
    ->Args({ Whole, 1024, 768, 4 })
    ->Args({ Changed, 1024, 768, 4 });

} // namespace
