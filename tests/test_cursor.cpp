#include "platform/app/Cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The cursor is hidden while the count is below zero: two hides need two
// shows, an extra show needs an extra hide, and the toolkit hears only of
// real changes.
TEST(CursorCounter, HiddenWhileTheCountIsBelowZero)
{
    std::vector<bool> seen;
    platform::setCursorSink([&](bool visible) { seen.push_back(visible); });
    ASSERT_EQ(seen, std::vector<bool> { true }) << "the sink learns the state at once";

    static const struct {
        bool show;
        int count;
        bool visible;
    } steps[] = {
        { false, -1, false }, { false, -2, false }, { true, -1, false }, { true, 0, true },
        { true, 1, true }, { false, 0, true }, { false, -1, false }, { true, 0, true },
    };
    for (const auto& step : steps) {
        EXPECT_EQ(platform::ShowCursor(step.show), step.count);
        EXPECT_EQ(platform::cursorVisible(), step.visible);
    }
    EXPECT_EQ(seen, (std::vector<bool> { true, false, true, false, true }));
    platform::setCursorSink({});
}

} // namespace
