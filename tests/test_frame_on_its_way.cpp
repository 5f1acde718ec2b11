/*
 * Tests FrameOnItsWay, which lets one frame be out at a time: free() says whether a tick may send,
 * send() returns the new frame's serial, shown() with that serial or with none frees it, and
 * forget() frees it with no answer. The table test runs each row on a fresh instance and records
 * 'y' or 'n' for each tick. The second test follows the serials across the 32-bit wrap.
 */
#include "platform/gfx/FrameOnItsWay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::FrameOnItsWay;

// A run of a back-end's frames as the server answers them: each tick tries
// to send one, and the server's answers come in between.
TEST(FrameOnItsWay, OneFrameAtATimeWhateverTheServerAnswers)
{
    enum Step { Tick, Shown, ShownOlder, ShownUnnamed, Forget };
    static const struct {
        const char* name;
        // Only the first count steps are run; the rest are left unset.
        Step steps[6];
        int count;
        const char* sent; // for each tick, whether it sent a frame
    } cases[] = {
        { "a prompt server takes every tick's frame", { Tick, Shown, Tick, Shown, Tick }, 5, "yyy" },
        { "a slow server holds the ticks back until it answers", { Tick, Tick, Tick, Shown, Tick }, 5, "ynny" },
        { "an answer about an older frame frees nothing", { Tick, Forget, Tick, ShownOlder, Tick }, 5, "yyn" },
        { "an answer that names no frame frees the one on its way", { Tick, ShownUnnamed, Tick }, 3, "yy" },
        { "a frame whose answer cannot come is forgotten", { Tick, Tick, Forget, Tick }, 4, "yny" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FrameOnItsWay rule;
        // Keeps the serial sent before latest. In the third row, the first tick sends s, Forget
        // frees it, the second tick sends s+1, and ShownOlder answers s, which returns false, so
        // the third tick records 'n'.
        std::uint32_t previous = 0;
        std::uint32_t latest = 0;
        std::string sent;
        for (int i = 0; i < row.count; ++i) {
            switch (row.steps[i]) {
            case Tick:
                if (rule.free()) {
                    previous = latest;
                    latest = rule.send();
                    sent += 'y';
                } else {
                    sent += 'n';
                }
                break;
            case Shown:
                EXPECT_TRUE(rule.shown(latest));
                break;
            case ShownOlder:
                EXPECT_FALSE(rule.shown(previous));
                break;
            case ShownUnnamed:
                rule.shown();
                break;
            case Forget:
                rule.forget();
                break;
            }
        }
        EXPECT_EQ(sent, row.sent);
    }
}

TEST(FrameOnItsWay, SerialsAreNeverZeroAndNeverRepeatAcrossTheWrap)
{
    // The serial starts one below the maximum, so the first send gives UINT32_MAX and the next one
    // wraps to 1, skipping 0.
    FrameOnItsWay rule(UINT32_MAX - 1);
    EXPECT_EQ(rule.send(), UINT32_MAX);
    EXPECT_FALSE(rule.shown(0));
    EXPECT_FALSE(rule.free());
    EXPECT_TRUE(rule.shown(UINT32_MAX));
    EXPECT_EQ(rule.send(), 1u);
    // The same answer twice counts once.
    EXPECT_TRUE(rule.shown(1));
    EXPECT_FALSE(rule.shown(1));
    EXPECT_TRUE(rule.free());
}

} // namespace
