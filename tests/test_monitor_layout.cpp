/*
 * Checks the plain geometry behind covering extra monitors. coverAreas chooses which monitor areas
 * need a cover, given the corner of the saver's window. coverChanges compares the covers present
 * with the areas wanted and returns indices to drop and areas to add. toSaverCoordinates moves a
 * desktop point into the saver window's frame. Each test walks a table of named rows and compares
 * rectangles as text built by areas(), so a failure prints them readably.
 */
#include "platform/display/MonitorLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DesktopPoint;
using platform::DesktopRect;

// Writes each rectangle as "WxH+X+Y", space-separated in list order: {1024, 0, 1024, 768} becomes
// "1024x768+1024+0", and an empty list gives "".
std::string areas(const std::vector<DesktopRect>& rects)
{
    std::string text;
    for (const DesktopRect& r : rects) {
        text += (text.empty() ? "" : " ") + std::to_string(r.width) + "x" + std::to_string(r.height) + "+"
            + std::to_string(r.x) + "+" + std::to_string(r.y);
    }
    return text;
}

// By these rows, every area holding the corner stays uncovered, clones included, and an area's
// last pixel counts as inside it: (1023, 767) lies in the 1024x768 area at 0,0. Areas with no
// width or height get no cover, a repeated area gets one, and when no area holds the corner all of
// them are covered.
TEST(MonitorLayout, CoversEveryMonitorButTheOneShowingTheSaverWindowsCorner)
{
    const DesktopRect left { 0, 0, 1024, 768 };
    const DesktopRect right { 1024, 0, 1024, 768 };
    const DesktopRect third { 2048, 0, 1024, 768 };
    static const struct {
        const char* name;
        std::vector<DesktopRect> monitors;
        DesktopPoint saver;
        const char* expected;
    } cases[] = {
        { "one monitor", { left }, { 0, 0 }, "" },
        { "one monitor in the saver's mode", { { 0, 0, 640, 480 } }, { 0, 0 }, "" },
        { "saver on the first of two", { { 0, 0, 640, 480 }, right }, { 0, 0 }, "1024x768+1024+0" },
        { "saver on the second of three", { left, { 1024, 0, 640, 480 }, third }, { 1024, 0 },
          "1024x768+0+0 1024x768+2048+0" },
        // Without a display the window sits at its own size inside a monitor.
        { "window inside a monitor", { left, right }, { 1220, 157 }, "1024x768+0+0" },
        { "window on the last pixel of a monitor", { left, right }, { 1023, 767 }, "1024x768+1024+0" },
        { "stacked monitors", { { 0, 0, 640, 480 }, { 0, 768, 800, 600 } }, { 0, 0 }, "800x600+0+768" },
        // A clone shows the same part of the desktop: the saver is on it too.
        { "clone of the saver's monitor", { { 0, 0, 640, 480 }, { 0, 0, 1024, 768 }, right }, { 0, 0 },
          "1024x768+1024+0" },
        { "the same area listed twice", { left, right, right }, { 0, 0 }, "1024x768+1024+0" },
        { "empty areas", { left, { 1024, 0, 0, 768 }, { 2048, 0, 1024, 0 } }, { 0, 0 }, "" },
        // The saver's monitor unplugged: everything left is covered.
        { "saver's monitor gone", { right, third }, { 0, 0 }, "1024x768+1024+0 1024x768+2048+0" },
        { "no monitors", {}, { 0, 0 }, "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(areas(platform::coverAreas(row.monitors, row.saver)), row.expected);
    }
}

// Removals are indices into present, in ascending order in these rows; additions are wanted areas
// that no present cover equals. So order does not matter, and a monitor whose mode changed is both
// removed and added again.
TEST(MonitorLayout, ChangesKeepTheCoversThatStillFitAndReplaceTheRest)
{
    const DesktopRect a { 1024, 0, 1024, 768 };
    const DesktopRect b { 2048, 0, 1024, 768 };
    const DesktopRect c { 0, 768, 800, 600 };
    const DesktopRect bMoved { 2048, 0, 800, 600 };
    static const struct {
        const char* name;
        std::vector<DesktopRect> present;
        std::vector<DesktopRect> wanted;
        std::vector<std::size_t> remove;
        const char* add;
    } cases[] = {
        { "nothing yet", {}, { a, b }, {}, "1024x768+1024+0 1024x768+2048+0" },
        { "unchanged", { a, b }, { a, b }, {}, "" },
        { "unchanged in another order", { a, b }, { b, a }, {}, "" },
        { "one unplugged", { a, b }, { a }, { 1 }, "" },
        { "one plugged in", { a }, { a, c }, {}, "800x600+0+768" },
        { "one changed its mode", { a, b }, { a, bMoved }, { 1 }, "800x600+2048+0" },
        { "all gone", { a, b, c }, {}, { 0, 1, 2 }, "" },
        // Two covers on one area: the spare one goes.
        { "a duplicate present", { a, a }, { a }, { 1 }, "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Starting from values no row expects means a pass can only come from what coverChanges
        // returned.
        platform::CoverChanges changes { { 99 }, { { 9, 9, 9, 9 } } };
        changes = platform::coverChanges(row.present, row.wanted);
        EXPECT_EQ(changes.remove, row.remove);
        EXPECT_EQ(areas(changes.add), row.add);
    }
}

// The saver's corner is subtracted from the point: (1100, 50) with the saver at (1024, 0) gives
// (76, 50), and a point left of or above the saver's monitor goes negative.
TEST(MonitorLayout, PointerPositionsAnywhereAreInTheSaverWindowsCoordinates)
{
    static const struct {
        const char* name;
        DesktopPoint desktop;
        DesktopPoint saver;
        DesktopPoint expected;
    } cases[] = {
        { "on the saver's monitor at the origin", { 320, 240 }, { 0, 0 }, { 320, 240 } },
        { "on a monitor to the right", { 1500, 400 }, { 0, 0 }, { 1500, 400 } },
        { "saver on the right-hand monitor, pointer on it", { 1100, 50 }, { 1024, 0 }, { 76, 50 } },
        { "saver on the right-hand monitor, pointer on the left one", { 500, 400 }, { 1024, 0 }, { -524, 400 } },
        { "a monitor below", { 10, 900 }, { 0, 0 }, { 10, 900 } },
        { "saver below, pointer above", { 10, 5 }, { 0, 768 }, { 10, -763 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::toSaverCoordinates(row.desktop, row.saver), row.expected);
    }
}

} // namespace
