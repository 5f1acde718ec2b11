// What the guardian puts back after the saver died: only what the saver
// changed and nobody changed after it, in an order the server accepts.
#include "platform/x11/ConfigText.h"
#include "platform/x11/RestorePlan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using randr::CrtcConfig;
using randr::Id;
using randr::RestorePlan;
using randr::ScreenConfig;

// Modes by their size, so that a failure reads as sizes.
constexpr Id M1024 = 0x41, M800 = 0x42, M640 = 0x43;
constexpr Id Crtc0 = 0x20, Crtc1 = 0x21;
constexpr Id Out0 = 0x30, Out1 = 0x31;

CrtcConfig crtc(Id id, Id mode, int x, int y, Id output)
{
    unsigned w = mode == M1024 ? 1024 : mode == M800 ? 800 : mode == M640 ? 640 : 0;
    unsigned h = mode == M1024 ? 768 : mode == M800 ? 600 : mode == M640 ? 480 : 0;
    CrtcConfig config;
    config.crtc = id;
    config.mode = mode;
    config.x = x;
    config.y = y;
    config.width = w;
    config.height = h;
    if (mode)
        config.outputs = { output };
    return config;
}

ScreenConfig screen(int width, int height, std::vector<CrtcConfig> crtcs, Id primary = Out0)
{
    return ScreenConfig { width, height, width * 254 / 960, height * 254 / 960, primary, std::move(crtcs) };
}

std::string describe(const RestorePlan& plan)
{
    std::string text;
    for (Id id : plan.switchOff)
        text += "off " + std::to_string(id - Crtc0) + "; ";
    if (plan.screenSize)
        text += "size " + std::to_string(plan.screenSize->width) + "x" + std::to_string(plan.screenSize->height) + "; ";
    for (const CrtcConfig& config : plan.crtcs) {
        text += "crtc " + std::to_string(config.crtc - Crtc0) + " " + std::to_string(config.width) + "x"
            + std::to_string(config.height) + "+" + std::to_string(config.x) + "+" + std::to_string(config.y) + "; ";
    }
    if (plan.primary)
        text += "primary " + std::to_string(*plan.primary - Out0) + "; ";
    return text.empty() ? "nothing" : text.substr(0, text.size() - 2);
}

const ScreenConfig desktop = screen(1024, 768, { crtc(Crtc0, M1024, 0, 0, Out0) });
const ScreenConfig saverMode = screen(640, 480, { crtc(Crtc0, M640, 0, 0, Out0) });
const ScreenConfig userMode = screen(800, 600, { crtc(Crtc0, M800, 0, 0, Out0) });

const ScreenConfig twoDesktop
    = screen(2048, 768, { crtc(Crtc0, M1024, 0, 0, Out0), crtc(Crtc1, M1024, 1024, 0, Out1) });
// The saver's display alone changes; the screen cannot shrink around the
// other monitor.
const ScreenConfig twoSaver = screen(2048, 768, { crtc(Crtc0, M640, 0, 0, Out0), crtc(Crtc1, M1024, 1024, 0, Out1) });

TEST(GuardianPlan, PutsBackOnlyWhatIsStillAsTheSaverSetIt)
{
    static const struct {
        const char* name;
        const ScreenConfig* saverSet; // nullptr: the saver died before it said Set
        ScreenConfig current;
        const char* expected;
    } cases[] = {
        { "the saver's mode: size first, then the mode", &saverMode, saverMode, "size 1024x768; crtc 0 1024x768+0+0" },
        { "died between its change and its notice", nullptr, saverMode, "size 1024x768; crtc 0 1024x768+0+0" },
        { "died before changing anything", nullptr, desktop, "nothing" },
        { "the saver gave the mode back already", &saverMode, desktop, "nothing" },
        { "a user's mode stays", &saverMode, userMode, "nothing" },
        { "a user moved the saver's CRTC: the place stays, the mode goes back", &saverMode,
          screen(1024, 768, { crtc(Crtc0, M640, 100, 0, Out0) }), "size 1124x768; crtc 0 1024x768+100+0" },
        { "a monitor turned on to its left pushed it along", &saverMode,
          screen(1664, 768, { crtc(Crtc0, M640, 1024, 0, Out0), crtc(Crtc1, M1024, 0, 0, Out1) }),
          "size 2048x768; crtc 0 1024x768+1024+0" },
        { "moved and given a user's mode: it stays", &saverMode,
          screen(1024, 768, { crtc(Crtc0, M800, 100, 0, Out0) }), "nothing" },
        { "the mode set failed and nothing changed", &desktop, desktop, "nothing" },
        { "a user turned the output off", &saverMode, screen(640, 480, { crtc(Crtc0, 0, 0, 0, Out0) }),
          "size 1024x768" },
        { "only the saver's monitor goes back", &twoSaver, twoSaver, "crtc 0 1024x768+0+0" },
        { "the other monitor's user change stays", &twoSaver,
          screen(2048, 768, { crtc(Crtc0, M640, 0, 0, Out0), crtc(Crtc1, M800, 1024, 0, Out1) }),
          "crtc 0 1024x768+0+0" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ScreenConfig& original = row.saverSet == &twoSaver ? twoDesktop : desktop;
        EXPECT_EQ(describe(planRestore(original, row.saverSet, row.current)), row.expected);
    }
}

TEST(GuardianPlan, TheScreenKeepsRoomForWhatStaysAndShrinksOnlyAfterTheCrtcsOff)
{
    // A monitor came on after the guardian recorded the desktop and before
    // the saver said Set: the saver's monitor goes back, and the screen
    // keeps room for the new one instead of shrinking to the old size.
    ScreenConfig grown = screen(1664, 768, { crtc(Crtc0, M640, 0, 0, Out0), crtc(Crtc1, M1024, 640, 0, Out1) });
    EXPECT_EQ(describe(planRestore(desktop, &grown, grown)), "crtc 0 1024x768+0+0")
        << "the CRTC left on, at 640..1664, must still fit";

    // The saver made the screen larger than the desktop (a mode above it):
    // the CRTC that would not fit the smaller screen goes off first.
    ScreenConfig larger = screen(1280, 960, { crtc(Crtc0, M640, 0, 0, Out0) });
    larger.crtcs[0].width = 1280;
    larger.crtcs[0].height = 960;
    larger.crtcs[0].mode = 0x44;
    EXPECT_EQ(describe(planRestore(desktop, &larger, larger)), "off 0; size 1024x768; crtc 0 1024x768+0+0");
}

TEST(GuardianPlan, ThePhysicalSizeGoesBackWithTheScreenSize)
{
    RestorePlan plan = planRestore(desktop, &saverMode, saverMode);
    ASSERT_TRUE(plan.screenSize);
    EXPECT_EQ(plan.screenSize->mmWidth, desktop.mmWidth);
    EXPECT_EQ(plan.screenSize->mmHeight, desktop.mmHeight);
}

TEST(GuardianPlan, ThePrimaryOutputGoesBackOnlyIfTheSaverChangedIt)
{
    ScreenConfig saverPrimary = twoSaver;
    saverPrimary.primary = Out1;
    ScreenConfig userPrimary = twoSaver;
    userPrimary.primary = 0;
    EXPECT_EQ(describe(planRestore(twoDesktop, &saverPrimary, saverPrimary)), "crtc 0 1024x768+0+0; primary 0");
    EXPECT_EQ(describe(planRestore(twoDesktop, &saverPrimary, userPrimary)), "crtc 0 1024x768+0+0");
}

} // namespace

// What a saver records of the desktop, for a later start to put back when
// the saver and its guardian both died: read back exactly, and nothing
// from a record cut short or spoilt.
namespace {

TEST(DesktopRecord, ReadsBackWhatWasWritten)
{
    ScreenConfig turned = twoSaver;
    turned.crtcs[1].rotation = 2;
    turned.crtcs[1].outputs = { Out1, Out0 + 7 };
    // Output names as drivers give them, odd bytes and all.
    const randr::ServerIdentity server { 0x531, 498239, { "DUMMY0", "HDMI 1", "50%", "" } };
    const randr::DesktopRecordData record { server, twoDesktop, turned };
    const std::optional<randr::DesktopRecordData> back = randr::parseRecordText(randr::recordText(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->server, server);
    for (const auto& [written, read] : { std::pair { &record.original, &back->original }, { &record.saverSet, &back->saverSet } }) {
        EXPECT_EQ(read->width, written->width);
        EXPECT_EQ(read->mmHeight, written->mmHeight);
        EXPECT_EQ(read->primary, written->primary);
        ASSERT_EQ(read->crtcs.size(), written->crtcs.size());
        for (std::size_t i = 0; i < read->crtcs.size(); ++i) {
            EXPECT_TRUE(read->crtcs[i].sameAs(written->crtcs[i])) << "crtc " << i;
            EXPECT_EQ(read->crtcs[i].width, written->crtcs[i].width);
        }
    }
    // Put back from the record as from the guardian's memory: the turn and
    // the second output count as the saver's too.
    EXPECT_EQ(describe(planRestore(back->original, &back->saverSet, turned)), "crtc 0 1024x768+0+0; crtc 1 1024x768+1024+0");
    EXPECT_EQ(describe(planRestore(back->original, &back->saverSet, twoSaver)), "crtc 0 1024x768+0+0")
        << "what is no longer as the record says stays";
}

TEST(DesktopRecord, NothingFromJunk)
{
    const std::string whole = randr::recordText({ { 0x531, 7, { "DUMMY0" } }, desktop, saverMode });
    const std::string junk[] = {
        "",
        // A record of the version before, which named no server.
        "vantaline desktop record 1\n" + whole.substr(whole.find("original")),
        whole.substr(0, whole.find("server")) + whole.substr(whole.find("original")), // no server
        [&] {
            std::string text = whole;
            text.replace(text.find("DUMMY0"), 6, "DUMMY0 DUMMY1"); // more names than it says
            return text;
        }(),
        [&] {
            std::string text = whole;
            text.replace(text.find("DUMMY0"), 6, "DUM%4"); // an escape cut short
            return text;
        }(),
        whole.substr(0, whole.size() - 1), // the last line cut short
        whole.substr(0, whole.find("set")), // no saver's configuration
        "vantaline desktop record 3\n" + whole.substr(whole.find('\n') + 1),
        whole + "crtc 1 2 3 4 5 6 7 0\n", // more than it says
        [&] {
            std::string text = whole;
            text.replace(text.find("crtc ") + 5, 2, "x2");
            return text;
        }(),
        [&] {
            std::string text = whole;
            text.replace(text.find("original 1024"), 13, "original -1024");
            return text;
        }(),
    };
    for (const std::string& text : junk) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(randr::parseRecordText(text));
    }
    EXPECT_TRUE(randr::parseRecordText(whole)) << "the whole record itself is read";
}

} // namespace
