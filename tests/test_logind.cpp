// What the idle daemon reads in logind's inhibitors: whether idle is
// blocked, and who blocks it, for --status.

#include "idle/Logind.h"

#include <gtest/gtest.h>

namespace {

TEST(Logind, OnlyAWholeIdleEntryOfBlockInhibitedHoldsTheSaverOff)
{
    static const struct {
        const char* blockInhibited;
        bool idle;
    } cases[] = {
        { "", false },
        { "idle", true },
        { "shutdown:sleep:idle:handle-lid-switch", true },
        { "idle:handle-lid-switch", true },
        { "sleep:idle", true },
        { "shutdown:sleep:handle-power-key:handle-lid-switch", false },
        // Names that merely hold the word, or an entry cut short.
        { "idle-hint:handle-lid-switch", false },
        { "sleep:handle-idle", false },
        { "idl", false },
        { "sleep::", false },
        { ":idle", true },
        { "Idle", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockInhibited);
        EXPECT_EQ(idle::blocksIdle(c.blockInhibited), c.idle);
    }
}

TEST(Logind, TheReasonNamesEveryBlockingIdleInhibitorAndNoOther)
{
    const std::vector<idle::LogindInhibitor> inhibitors = {
        { "handle-lid-switch", "gnome-shell", "GNOME handles the lid switch itself", "block" },
        { "idle", "mpv", "playing a film", "block" },
        { "sleep:idle", "NetworkManager", "turning off networks", "delay" },
        { "idle", "backup", "", "block-weak" },
        { "sleep:idle", "firefox", "video-playing", "block" },
        { "idle", "", "", "block" },
    };
    EXPECT_EQ(idle::logindReason(inhibitors), "mpv: playing a film; firefox: video-playing; (no name)");
}

TEST(Logind, WhereLogindListsNoIdleBlockTheReasonSaysLogindHoldsIt)
{
    // ListInhibitors() can fail, or race with an inhibitor's end.
    EXPECT_EQ(idle::logindReason({}), "an idle inhibitor of logind's");
    EXPECT_EQ(idle::logindReason({ { "idle", "mpv", "playing a film", "delay" } }), "an idle inhibitor of logind's");
}

} // namespace
