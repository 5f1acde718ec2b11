#pragma once

#include "platform/display/DisplayMode.h"
#include "platform/display/MonitorLayout.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace platform {

// Decisions for a compositor that lays its outputs out in a logical space
// of its own and scales what a client shows (Wayland): a client cannot
// change an output's mode there, it only gives a buffer of the mode's size
// that the compositor stretches over the output.

// The modes a screen lists for an output of width x height pixels (after
// its rotation): the output's own size first, then the common sizes below
// it that fit inside it, as the display mode rule expects them (largest
// first, by width, then height). Each runs at the output's refresh rate.
// An output smaller than a size does not list it, so a request for a mode
// larger than the output finds nothing, as on a monitor that lacks it.
std::vector<DisplayMode> scaledModes(int width, int height, int refreshRate);

// A rectangle of the compositor's logical space.
struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The saver's coordinates: the pixels of its mode (modeWidth x modeHeight)
// on the area its picture fills, and beyond that area the same pixels
// extended over the rest of the logical space. Each axis is scaled on its
// own, so that a square of the mode's pixels is the same square whatever
// the output's scale or rotation stretched it into.
struct SaverSpace {
    LogicalRect picture;
    int modeWidth = 0;
    int modeHeight = 0;
};

// A point of the logical space in the saver's coordinates, rounded down to
// the pixel it falls in. An empty space maps everything to 0, 0.
DesktopPoint toSaverSpace(const SaverSpace& space, double x, double y);

// An output that could take the picture over when the output showing it
// goes away.
struct PictureCandidate {
    LogicalRect area;
    // One of the program's windows there has the compositor's focus.
    bool activated = false;
};

// Which of the candidates takes the picture: the one the compositor has
// focused, since that is where it would put a new full-screen window;
// otherwise the one at the top left of the layout (leftmost, then
// topmost). Nothing if there is no candidate.
std::optional<std::size_t> nextPictureOutput(const std::vector<PictureCandidate>& candidates);

} // namespace platform
