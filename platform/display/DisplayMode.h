#pragma once

#include <vector>

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0; // Hz, 0 where the system does not say

    bool sameSize(const DisplayMode& other) const { return width == other.width && height == other.height; }
};

// The listed modes that can serve a request for width x height, best first:
// that exact size; then the modes at least as large with the same
// width-to-height ratio, smallest first; then those at least as large of any
// ratio, smallest first. Smallest means first by width, then by height. The
// first entry is the mode to use; the others are there for when a mode does
// not take effect. Each size appears once, as the first mode of that size in
// the list (the system lists its preferred refresh rate first). An empty
// result means no listed mode fits.
//
// Every listed mode is usable at any bit count, since the drawing surface is
// converted to the display's format when it is presented; the bit count
// therefore plays no part in the choice.
std::vector<DisplayMode> displayModeCandidates(const std::vector<DisplayMode>& listed, int width, int height);

} // namespace platform
