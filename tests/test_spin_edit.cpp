/*
 * Drives a TSpinEdit in a dialog that is never shown, limited by the fixture to 1 through 66 with
 * a step of 1. Reading parses the text without clamping and falls back to the minimum. setValue
 * clamps to the range. stepBy starts from the value it reads and stops at the ends, updating
 * whether each direction can still step. focusLost clamps only text that is a number.
 */
#include "platform/controls/DialogControls.h"
#include "platform/controls/DialogForm.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A dialog that is never shown: its controls are plain models.
struct Dialog : platform::DialogForm {
};

class SpinEditTest : public ::testing::Test {
protected:
    // Every test starts from these limits, so the 1 and 66 in the tables come from here.
    SpinEditTest()
    {
        spin.setMinValue(1);
        spin.setMaxValue(66);
        spin.setIncrement(1);
    }

    Dialog dialog;
    // This is declared after dialog because members are built in declaration order and the spin
    // edit is given the dialog.
    platform::TSpinEdit spin { dialog };
};

TEST_F(SpinEditTest, ReadsTheNumberShownWithoutClampingAndAnythingElseAsTheMinimum)
{
    // 99999999999 does not fit in an int, so it reads as the minimum, like " 6" and "6a".
    static const struct {
        const char* text;
        int expected;
    } cases[] = {
        { "6", 6 },
        { "66", 66 },
        { "0", 0 }, // left by deleting the 1 of 10
        { "99", 99 },
        { "-3", -3 },
        { "", 1 },
        { "ten", 1 },
        { "6a", 1 },
        { " 6", 1 },
        { "99999999999", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        spin.setText(c.text);
        EXPECT_EQ(spin.value(), c.expected);
        EXPECT_EQ(spin.text(), c.text) << "reading leaves the field as it is";
    }
}

TEST_F(SpinEditTest, SettingClampsToTheRange)
{
    static const struct {
        long long value;
        const char* shown;
    } cases[] = {
        { 6, "6" },
        { 1, "1" },
        { 66, "66" },
        { 0, "1" },
        { -5, "1" },
        { 67, "66" },
        { 300, "66" },
        { INT_MIN, "1" },
        { INT_MAX, "66" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Setting "junk" first means the expected text can come only from setValue, not from the
        // row before.
        spin.setText("junk");
        spin.setValue(c.value);
        EXPECT_EQ(spin.text(), c.shown);
    }
}

TEST_F(SpinEditTest, StepsByTheIncrementFromWhatIsShownAndStopsAtTheEnds)
{
    // Worked steps: "0" by 1 gives 1, the minimum, so down is disabled. "99" by -1 gives 98, which
    // is clamped to 66. An empty field reads as 1, so by 1 it gives 2.
    static const struct {
        const char* text;
        int steps;
        const char* shown;
        bool upEnabled;
        bool downEnabled;
    } cases[] = {
        { "6", 1, "7", true, true },
        { "6", -1, "5", true, true },
        { "65", 1, "66", false, true },
        { "66", 1, "66", false, true },
        { "2", -1, "1", true, false },
        { "1", -1, "1", true, false },
        { "0", 1, "1", true, false }, // an out-of-range number steps from itself
        { "99", -1, "66", false, true },
        { "", 1, "2", true, true }, // an empty field counts as the minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + std::to_string(c.steps));
        spin.setText(c.text);
        spin.stepBy(c.steps);
        EXPECT_EQ(spin.text(), c.shown);
        // Both states are checked after every step, so each end disables only its own direction.
        EXPECT_EQ(spin.canStepUp(), c.upEnabled);
        EXPECT_EQ(spin.canStepDown(), c.downEnabled);
    }
}

TEST_F(SpinEditTest, LeavingTheFieldPutsANumberOutsideTheRangeBackWithinIt)
{
    static const struct {
        const char* text;
        const char* after;
    } cases[] = {
        { "0", "1" },
        { "99", "66" },
        { "-3", "1" },
        { "12", "12" },
        { "", "" }, // not a number: left alone, and still reads as 1
        { "ten", "ten" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        spin.setText(c.text);
        // Leaving the field clamps as setValue does, so "-3" becomes 1 and "99" becomes 66, while
        // "12", already in range, stays as it is.
        spin.focusLost();
        EXPECT_EQ(spin.text(), c.after);
    }
}

} // namespace
