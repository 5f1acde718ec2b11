/*
 * Works out which monitors get a black cover and which cover changes bring the screen to that
 * list; coverAreas' result is the wanted list for coverChanges.
 */
#include "platform/display/MonitorLayout.h"

#include <algorithm>

namespace platform {

std::vector<DesktopRect> coverAreas(const std::vector<DesktopRect>& monitors, DesktopPoint saverOrigin)
{
    std::vector<DesktopRect> areas;
    for (const DesktopRect& monitor : monitors) {
        if (monitor.width <= 0 || monitor.height <= 0 || monitor.contains(saverOrigin))
            continue;
        // A linear search keeps the first of identical areas, so clones share one cover.
        if (std::find(areas.begin(), areas.end(), monitor) == areas.end())
            areas.push_back(monitor);
    }
    return areas;
}

CoverChanges coverChanges(const std::vector<DesktopRect>& present, const std::vector<DesktopRect>& wanted)
{
    CoverChanges changes;
    std::vector<bool> kept(present.size(), false);
    for (const DesktopRect& area : wanted) {
        bool found = false;
        for (std::size_t i = 0; i < present.size() && !found; ++i) {
            // kept stops one present cover from matching two wanted areas; e.g. present {A},
            // wanted {A, A} keeps index 0 and adds one A.
            if (!kept[i] && present[i] == area) {
                kept[i] = true;
                found = true;
            }
        }
        if (!found)
            changes.add.push_back(area);
    }
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (!kept[i])
            changes.remove.push_back(i);
    }
    return changes;
}

DesktopPoint toSaverCoordinates(DesktopPoint desktop, DesktopPoint saverOrigin)
{
    return { desktop.x - saverOrigin.x, desktop.y - saverOrigin.y };
}

} // namespace platform
