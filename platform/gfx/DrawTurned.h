#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/Surface.h"

namespace platform {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// RGB565 by truncation (r>>3, g>>2, b>>3), so any colour dark enough
// becomes 0, the colour key of the turned drawing.
std::uint16_t rgb565(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Converts an 8-bit palettised picture to RGB565 by truncating each palette
// entry. Black entries (index 0 in the pictures the program uses) become 0.
// pitchBytes is the distance between rows of pixels and may exceed width.
Surface16 surfaceFromIndexed(const std::uint8_t* pixels, int width, int height, int pitchBytes,
                             const std::array<Rgb, 256>& palette);

enum class ColourKeyMode { Off, On };

// How far the key colour reaches round a point of a source, in source
// pixels: every position nearer the point than inner, or farther from it
// than outer, falls in a pixel of the key colour (or off the source). A
// picture keyed round its pivot and towards its corners can then be turned
// without reading the pixels that are never drawn.
struct KeyReach {
    double inner = 0.0;
    double outer = 0.0;
    // No pixel but the key's: nothing is ever drawn.
    bool allKey = true;
};

// The reach of colourKey round the source point (width * pivotX,
// height * pivotY).
KeyReach keyReach(const Surface16& source, double pivotX, double pivotY, std::uint16_t colourKey);

// The rectangle, in surface coordinates and before clipping, that bounds the
// width x height box turned by angle about the surface point (x, y). Both
// edges are inclusive.
struct TurnedBounds {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

TurnedBounds turnedBounds(int x, int y, int width, int height, double pivotX, double pivotY,
                          std::uint8_t angle);

// Draws the whole of source scaled to a width x height box and turned by
// angle (256 steps to a full turn, clockwise on screen as it grows). The box
// point (width * pivotX, height * pivotY) lands on the surface point (x, y).
// Nearest-neighbour sampling, no filtering; surface pixels the turned box
// does not cover are left alone, and with the key on so are those whose
// source pixel equals colourKey. The drawing is limited to turnedBounds(),
// whose rule truncates the box corners' offsets from the pivot: when
// width * pivotX or height * pivotY is not whole, that can trim up to a
// pixel from the box's edges at some angles.
//
// With the key on, reach (keyReach() of the same source, pivot and key)
// lets it pass over the surface pixels whose source positions the key's
// reach covers; the drawing is the same with it or without.
void drawTurned(Surface16& dest, const Surface16& source, int x, int y, int width, int height,
                double pivotX, double pivotY, std::uint8_t angle, std::uint16_t colourKey,
                ColourKeyMode keyMode = ColourKeyMode::On, const KeyReach* reach = nullptr);

} // namespace platform
