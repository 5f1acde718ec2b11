/*
 * Tests platform::displayModeCandidates with a minimum of 640x480: modes too narrow or too low are
 * dropped, an exact match comes first, then the remaining modes of the same 4:3 ratio from the
 * smallest, then the others from the smallest; each size appears once, carrying the refresh rate
 * listed first. sizes renders a result as one string so a whole order is checked at once.
 */
#include "platform/display/DisplayMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DisplayMode;

// Joins the modes as "WxH" separated by single spaces; an empty list gives the empty string.
std::string sizes(const std::vector<DisplayMode>& modes)
{
    std::string text;
    for (const DisplayMode& mode : modes)
        text += (text.empty() ? "" : " ") + std::to_string(mode.width) + "x" + std::to_string(mode.height);
    return text;
}

TEST(DisplayModeChoice, PrefersTheExactModeThenTheSmallestOfTheSameRatioThenTheSmallestOfAny)
{
    // Lists are in the order the system gives them: largest first.
    static const struct {
        const char* name;
        std::vector<DisplayMode> listed;
        // The candidate order sizes should produce, or "" when none qualify.
        const char* expected;
    } cases[] = {
        { "exact mode listed", { { 1024, 768, 60 }, { 800, 600, 60 }, { 640, 480, 60 } }, "640x480 800x600 1024x768" },
        { "the desktop alone, 4:3", { { 1024, 768, 60 } }, "1024x768" },
        { "4:3 before a smaller wide mode", { { 1280, 720, 60 }, { 1024, 768, 60 }, { 800, 600, 60 } },
          "800x600 1024x768 1280x720" },
        { "smallest 4:3 first, then the other ratios from the smallest",
          { { 1280, 1024, 60 }, { 1280, 960, 60 }, { 1024, 600, 60 } }, "1280x960 1024x600 1280x1024" },
        { "between equal widths the lower first", { { 1280, 1024, 60 }, { 1280, 800, 60 } }, "1280x800 1280x1024" },
        { "too narrow or too low never counts", { { 1024, 400, 60 }, { 600, 800, 60 }, { 2000, 1500, 60 } },
          "2000x1500" },
        { "nothing large enough", { { 320, 240, 60 }, { 639, 480, 60 }, { 640, 479, 60 } }, "" },
        { "empty list", {}, "" },
    };
    // In the fourth case only 1280x960 is 4:3 (1280 * 3 = 960 * 4), so it leads; 1024x600 then
    // precedes 1280x1024 as the smaller.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sizes(platform::displayModeCandidates(row.listed, 640, 480)), row.expected);
    }
}

TEST(DisplayModeChoice, KeepsTheFirstListedRefreshRateOfEachSize)
{
    // 800x600 and 640x480 each appear at 75 then 60; only the first-listed 75 survives, leaving
    // two candidates with 640x480 first as the exact match.
    std::vector<DisplayMode> listed = { { 800, 600, 75 }, { 800, 600, 60 }, { 640, 480, 75 }, { 640, 480, 60 } };
    auto candidates = platform::displayModeCandidates(listed, 640, 480);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].refreshRate, 75);
    EXPECT_EQ(candidates[1].width, 800);
    EXPECT_EQ(candidates[1].refreshRate, 75);
}

} // namespace
