// The X11 back-end's decisions about the screen's RandR configuration:
// which monitor the saver takes, what its mode makes of the whole screen,
// whether the mode took, and the refresh rate it counts a mode at.
#include "platform/x11/CrtcLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::CrtcConfig;
using platform::ScreenConfig;
using randr::Id;

constexpr Id Crtc0 = 0x20, Crtc1 = 0x21, Crtc2 = 0x22;
constexpr Id Out0 = 0x30, Out1 = 0x31, Out2 = 0x32;
constexpr Id M1024 = 0x41, M640 = 0x43;

CrtcConfig crtc(Id id, Id mode, int x, int y, unsigned w, unsigned h, std::vector<Id> outputs, unsigned rotation = 1)
{
    CrtcConfig config;
    config.crtc = id;
    config.mode = mode;
    config.x = x;
    config.y = y;
    config.width = w;
    config.height = h;
    config.rotation = rotation;
    config.outputs = std::move(outputs);
    return config;
}

// Two monitors side by side, the second left of the first.
ScreenConfig pair(Id primary)
{
    return { 2048, 768, 541, 203, primary,
             { crtc(Crtc0, M1024, 1024, 0, 1024, 768, { Out0 }), crtc(Crtc1, M1024, 0, 0, 1024, 768, { Out1 }),
               crtc(Crtc2, 0, 0, 0, 0, 0, {}) } };
}

TEST(CrtcLayout, TheSaverTakesThePrimaryElseTheFirstLitOutput)
{
    static const struct {
        const char* name;
        Id primary;
        std::vector<Id> order;
        Id expected; // 0: none
    } cases[] = {
        { "the primary, though it lies right", Out0, { Out1, Out0 }, Crtc0 },
        { "the primary, though it is listed second", Out1, { Out0, Out1 }, Crtc1 },
        { "no primary: the first output listed", 0, { Out1, Out0 }, Crtc1 },
        { "a primary that is off: the first lit output", Out2, { Out2, Out0, Out1 }, Crtc0 },
        { "nothing lit", 0, { Out2 }, 0 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ScreenConfig config = pair(row.primary);
        const CrtcConfig* chosen = platform::saverCrtc(config, row.order);
        EXPECT_EQ(chosen ? chosen->crtc : 0, row.expected);
    }
}

TEST(CrtcLayout, TheScreenKeepsItsSizeAndGrowsOnlyForAModeThatWouldNotFit)
{
    // One monitor: only its CRTC changes; the rest of the screen lies
    // outside every monitor.
    const ScreenConfig one { 1024, 768, 270, 203, Out0, { crtc(Crtc0, M1024, 0, 0, 1024, 768, { Out0 }) } };
    ScreenConfig target = platform::withMode(one, Crtc0, M640, 640, 480);
    EXPECT_EQ(target.width, 1024);
    EXPECT_EQ(target.height, 768);
    EXPECT_EQ(target.mmWidth, 270);
    EXPECT_EQ(target.mmHeight, 203);
    EXPECT_EQ(target.crtcs[0].mode, M640);
    EXPECT_EQ(target.crtcs[0].width, 640u);
    EXPECT_EQ(target.crtcs[0].height, 480u);

    // The saver's monitor right of the other, or left of it: it keeps its
    // place, the other is untouched, and so is the screen.
    for (const Id primary : { Out0, Out1 }) {
        SCOPED_TRACE(primary == Out0 ? "right" : "left");
        target = platform::withMode(pair(primary), primary == Out0 ? Crtc0 : Crtc1, M640, 640, 480);
        EXPECT_EQ(target.width, 2048);
        EXPECT_EQ(target.height, 768);
        EXPECT_EQ(target.mmWidth, 541);
        EXPECT_EQ(target.crtcs[0].x, 1024);
        EXPECT_EQ(target.crtcs[1].x, 0);
        EXPECT_TRUE(target.crtcs[primary == Out0 ? 1 : 0].sameAs(pair(primary).crtcs[primary == Out0 ? 1 : 0]))
            << "the other monitor is untouched";
    }

    // A monitor turned a quarter covers the mode's height across.
    const ScreenConfig turned { 768, 1024, 203, 270, Out0, { crtc(Crtc0, M1024, 0, 0, 768, 1024, { Out0 }, 2) } };
    target = platform::withMode(turned, Crtc0, M640, 640, 480);
    EXPECT_EQ(target.crtcs[0].width, 480u);
    EXPECT_EQ(target.crtcs[0].height, 640u);
    EXPECT_EQ(target.width, 768);
    EXPECT_EQ(target.height, 1024);

    // A mode larger than the screen: it grows to hold it, at the same
    // density.
    const ScreenConfig small { 320, 240, 100, 75, Out0, { crtc(Crtc0, 0x44, 0, 0, 320, 240, { Out0 }) } };
    target = platform::withMode(small, Crtc0, M640, 640, 480);
    EXPECT_EQ(target.width, 640);
    EXPECT_EQ(target.height, 480);
    EXPECT_EQ(target.mmWidth, 200);
    EXPECT_EQ(target.mmHeight, 150);
}

// The saver at 640x480 on DUMMY0, at first at +0+0 with another monitor
// right of it; then a third monitor is turned on beside it, and xrandr
// moves the others so that the desktop still starts at +0+0.
TEST(CrtcLayout, TheSaverWindowAndTheCoversFollowAMonitorTurnedOnOnAnySide)
{
    using platform::DesktopRect;
    const DesktopRect before { 0, 0, 640, 480 };
    static const struct {
        const char* side;
        DesktopRect saver, other, added;
    } cases[] = {
        { "left", { 1024, 0, 640, 480 }, { 1664, 0, 1024, 768 }, { 0, 0, 1024, 768 } },
        { "above", { 0, 768, 640, 480 }, { 640, 768, 1024, 768 }, { 0, 0, 1024, 768 } },
        { "right", { 0, 0, 640, 480 }, { 640, 0, 1024, 768 }, { 1664, 0, 1024, 768 } },
        { "below", { 0, 0, 640, 480 }, { 640, 0, 1024, 768 }, { 0, 768, 1024, 768 } },
    };
    auto lit = [](Id id, Id mode, const DesktopRect& area, Id output) {
        return crtc(id, mode, area.x, area.y, static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                    { output });
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.side);
        const ScreenConfig after { 4096, 2048, 0, 0, Out0,
                                   { lit(Crtc0, M640, row.saver, Out0), lit(Crtc1, M1024, row.other, Out1),
                                     lit(Crtc2, M1024, row.added, Out2) } };
        const platform::SaverLayout layout = platform::saverLayout(after, Crtc0, before);
        EXPECT_EQ(layout.window, row.saver);
        EXPECT_EQ(layout.covers, (std::vector<DesktopRect> { row.other, row.added }));
    }
}

TEST(CrtcLayout, AWindowThatDoesNotFollowItsMonitorKeepsItsPlace)
{
    using platform::DesktopRect;
    const DesktopRect own { 192, 144, 640, 480 };
    ScreenConfig config = pair(Out0);
    // Not in a mode of its own: the window stays where it is.
    platform::SaverLayout layout = platform::saverLayout(config, 0, own);
    EXPECT_EQ(layout.window, own);
    EXPECT_EQ(layout.covers, (std::vector<DesktopRect> { { 1024, 0, 1024, 768 } }));
    // Its monitor switched off: the same.
    config.crtcs[0] = crtc(Crtc0, 0, 0, 0, 0, 0, {});
    layout = platform::saverLayout(config, Crtc0, own);
    EXPECT_EQ(layout.window, own);
}

TEST(CrtcLayout, AModeTookOnlyWhereTheMonitorShowsIt)
{
    const ScreenConfig before = pair(Out0);
    const ScreenConfig after = platform::withMode(before, Crtc0, M640, 640, 480);
    EXPECT_TRUE(platform::modeTook(after, Crtc0, M640));
    EXPECT_FALSE(platform::modeTook(before, Crtc0, M640)) << "the server kept the old mode";
    EXPECT_FALSE(platform::modeTook(after, Crtc2, M640)) << "another CRTC";
    ScreenConfig dark = after;
    dark.crtcs[0].outputs.clear();
    EXPECT_FALSE(platform::modeTook(dark, Crtc0, M640)) << "a CRTC that drives no output shows nothing";
}

TEST(CrtcLayout, MonitorsAreTheLitCrtcs)
{
    const std::vector<platform::DesktopRect> areas = platform::monitorAreas(pair(Out0));
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], (platform::DesktopRect { 1024, 0, 1024, 768 }));
    EXPECT_EQ(areas[1], (platform::DesktopRect { 0, 0, 1024, 768 }));
}

TEST(CrtcLayout, RefreshRatesAsTheUsualToolsCountThem)
{
    static const struct {
        std::uint32_t dotClock;
        unsigned hTotal, vTotal;
        bool doubleScan, interlace;
        int expected;
    } cases[] = {
        { 25175000, 800, 525, false, false, 60 }, // VESA 640x480
        { 65000000, 1344, 806, false, false, 60 }, // VESA 1024x768
        { 12672000, 800, 510, false, false, 31 },
        { 12672000, 800, 510, true, false, 16 },
        { 12672000, 800, 510, false, true, 62 },
        { 25175000, 0, 525, false, false, 0 },
        { 25175000, 800, 0, false, false, 0 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.dotClock) + " " + std::to_string(row.hTotal) + "x" + std::to_string(row.vTotal));
        EXPECT_EQ(platform::refreshRate(row.dotClock, row.hTotal, row.vTotal, row.doubleScan, row.interlace), row.expected);
    }
}

} // namespace
