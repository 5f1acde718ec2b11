#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// Points and areas of the whole desktop (the X root window's coordinates,
// which span every monitor).
struct DesktopPoint {
    int x = 0;
    int y = 0;

    bool operator==(const DesktopPoint&) const = default;
};

struct DesktopRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(DesktopPoint point) const
    {
        return point.x >= x && point.x - x < width && point.y >= y && point.y - y < height;
    }
    bool operator==(const DesktopRect&) const = default;
};

// The monitors to black out while the saver runs: every monitor that does
// not show the saver window's top-left corner, each area once, in the order
// given. The saver's own monitor is found by that corner rather than by its
// size, since the saver changes that monitor's mode; a monitor showing the
// same corner (a clone) shows the saver too and is left alone. Empty areas
// are skipped.
std::vector<DesktopRect> coverAreas(const std::vector<DesktopRect>& monitors, DesktopPoint saverOrigin);

// The changes that turn the covers there are into the ones wanted: which of
// the present ones to take away (indexes into present, ascending), and
// which areas need a new one. A cover already on a wanted area stays.
struct CoverChanges {
    std::vector<std::size_t> remove;
    std::vector<DesktopRect> add;
};
CoverChanges coverChanges(const std::vector<DesktopRect>& present, const std::vector<DesktopRect>& wanted);

// A pointer position on the desktop in the saver window's client
// coordinates, which thereby extend over every monitor: the saver's
// reference point and dead zone work the same wherever the pointer is.
DesktopPoint toSaverCoordinates(DesktopPoint desktop, DesktopPoint saverOrigin);

} // namespace platform
