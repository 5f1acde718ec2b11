/*
 * Checks how the Wayland back end fits a 640x480 picture to outputs known by their logical size.
 * scaledModes offers modes for an output, displayModeCandidates ranks them against the saver's
 * size, toSaverSpace turns a desktop pointer position into picture pixels, and nextPictureOutput
 * picks the output that shows the picture. Modes are compared as text built by text(), which drops
 * the refresh rate.
 */
#include "platform/display/DisplayMode.h"
#include "platform/wayland/OutputLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LogicalRect;
using platform::SaverSpace;

std::string text(const std::vector<platform::DisplayMode>& modes)
{
    std::string result;
    for (const auto& mode : modes)
        result += (result.empty() ? "" : " ") + std::to_string(mode.width) + "x" + std::to_string(mode.height);
    return result;
}

// By these rows, the output's own size comes first, then, largest first, each common size that
// fits on both axes. 960x1280 keeps 800x600 and 640x480 but not 1024x768, which is wider than 960.
// An output below 640x480 on either axis lists only itself, and a non-positive side lists nothing.
TEST(OutputLayout, AScaledOutputListsItsOwnSizeThenTheCommonSizesThatFitInIt)
{
    static const struct {
        int width, height;
        const char* expected;
    } cases[] = {
        { 1280, 960, "1280x960 1280x800 1280x720 1024x768 800x600 640x480" },
        // Turned a quarter: taller than wide.
        { 960, 1280, "960x1280 800x600 640x480" },
        { 640, 480, "640x480" },
        { 641, 480, "641x480 640x480" },
        // Smaller than the saver's mode on one axis.
        { 639, 480, "639x480" },
        { 1280, 479, "1280x479" },
        { 0, 0, "" },
        { -5, 480, "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(text(platform::scaledModes(row.width, row.height, 60)), row.expected);
    }
    // The refresh rate given is passed unchanged to every mode.
    for (const auto& mode : platform::scaledModes(3840, 2160, 144))
        EXPECT_EQ(mode.refreshRate, 144);
}

// Whatever the output's shape, the first candidate is the saver's own 640x480 once the output can
// hold it; 853x640 is 1280x960 at scale 1.5, and an output too small on either axis leaves no
// candidates.
TEST(OutputLayout, TheModeRuleTakesTheSaversModeOnEveryOutputLargeEnoughAndNoneOnASmallerOne)
{
    static const struct {
        int width, height;
        const char* first;
    } cases[] = {
        { 1280, 960, "640x480" },
        { 3840, 2160, "640x480" },
        { 960, 1280, "640x480" },
        { 853, 640, "640x480" },
        { 600, 400, "" },
        { 800, 479, "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        const auto candidates = platform::displayModeCandidates(platform::scaledModes(row.width, row.height, 60), 640, 480);
        EXPECT_EQ(candidates.empty() ? "" : text({ candidates.front() }), row.first);
    }
}

// Each axis scales on its own, by picture size over logical size, and the result is floored. On
// plain, two logical units make a pixel, so 61.9 gives 30.95, floored to 30, and -1 gives -0.5,
// floored to -1.
TEST(OutputLayout, PointerPositionsMapIntoTheSaversPixelsOnEachAxisAtAnyScaleOrRotation)
{
    // The picture on a 1280x960 output at scale 1; on the same output at
    // scale 1.5 (853x640 logical); on it turned a quarter (960x1280), placed
    // right of another output.
    const SaverSpace plain { LogicalRect { 0, 0, 1280, 960 }, 640, 480 };
    // Across, 853 units span 640 pixels, so 41.3 gives 30.99 and 41.33 gives 31.0006; down, 640
    // units span 480, so 42 gives 31.5.
    const SaverSpace scaled { LogicalRect { 0, 0, 853, 640 }, 640, 480 };
    // Offset 1280 across, at 1.5 units a pixel across and 1280/480 units a pixel down: 1280 + 47
    // gives 31.3 and 83 gives 31.1, and both floor to 31.
    const SaverSpace turned { LogicalRect { 1280, 0, 960, 1280 }, 640, 480 };
    static const struct {
        const char* name;
        const SaverSpace* space;
        double x, y;
        int expectedX, expectedY;
    } cases[] = {
        { "corner", &plain, 0, 0, 0, 0 },
        { "two output pixels a saver pixel", &plain, 60, 61.9, 30, 30 },
        { "just past", &plain, 62, 62, 31, 31 },
        { "far corner", &plain, 1279.99, 959.99, 639, 479 },
        // Other outputs extend the same pixels: left of the picture's output
        // the coordinates are negative, rounded down, not towards zero.
        { "left of the picture", &plain, -1, 10, -1, 5 },
        { "right of the picture", &plain, 1280 + 62, 0, 671, 0 },
        { "scaled, across", &scaled, 853 * 30 / 640.0, 0, 30, 0 },
        { "scaled, across, just short of one more", &scaled, 41.3, 0, 30, 0 },
        { "scaled, across, one more", &scaled, 41.33, 0, 31, 0 },
        { "scaled, down", &scaled, 0, 40, 0, 30 },
        { "scaled, down, one more", &scaled, 0, 42, 0, 31 },
        { "turned, across", &turned, 1280 + 45, 80, 30, 30 },
        { "turned, one more each way", &turned, 1280 + 47, 83, 31, 31 },
        { "turned, on the output left of it", &turned, 1280 - 3, 0, -2, 0 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const platform::DesktopPoint got = platform::toSaverSpace(*row.space, row.x, row.y);
        EXPECT_EQ(got.x, row.expectedX);
        EXPECT_EQ(got.y, row.expectedY);
    }
    // No picture yet: nothing to measure against.
    EXPECT_EQ(platform::toSaverSpace(SaverSpace {}, 500, 500), (platform::DesktopPoint { 0, 0 }));
}

// A focused output wins over any unfocused one. Among equals the leftmost wins, and in a column
// the topmost. The result is an index into the list, and it is empty when the list is.
TEST(OutputLayout, ThePictureMovesToTheFocusedOutputElseToTheTopLeftOne)
{
    using platform::PictureCandidate;
    static const struct {
        const char* name;
        std::vector<PictureCandidate> candidates;
        int expected; // -1: none
    } cases[] = {
        { "none", {}, -1 },
        { "one", { { { 1280, 0, 1280, 960 }, false } }, 0 },
        { "leftmost", { { { 2560, 0, 1280, 960 }, false }, { { 1280, 0, 1280, 960 }, false } }, 1 },
        { "topmost of a column", { { { 0, 960, 1280, 960 }, false }, { { 0, 0, 1280, 960 }, false } }, 1 },
        { "focused wins", { { { 0, 0, 1280, 960 }, false }, { { 2560, 0, 1280, 960 }, true } }, 1 },
        { "both focused: the leftmost", { { { 2560, 0, 800, 600 }, true }, { { 1280, 0, 800, 600 }, true } }, 1 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto got = platform::nextPictureOutput(row.candidates);
        EXPECT_EQ(got ? static_cast<int>(*got) : -1, row.expected);
    }
}

} // namespace
