/*
 * Checks the settings dialog (Form2): SpinEdit1 shows the stored speed clamped to 1..66, OK writes
 * the shown value and ends the program, Close leaves the file untouched, and a failed write is
 * reported on stderr while the dialog stays. Each case gets its own TempConfig and a SettingsRun
 * that creates the dialog as the main form.
 */
#include "dialog/Unit2.h"

#include "TempConfig.h"
#include "platform/app/Application.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The dialog as settings mode creates it: first, so it is the main window,
// and never shown here, so no toolkit starts.
struct SettingsRun {
    platform::TApplication app;
    SettingsRun() { app.CreateForm(Form2); }
};

// Out-of-range values are clamped: 0 and -7 show 1, 300 shows 66; "0x1A" is read as 26, and "ten"
// or a missing file give 6.
TEST(Form2, ShowsTheStoredSpeedWithinRangeAndOkStoresWhatIsShown)
{
    static const struct {
        const char* file; // nullptr: no file
        const char* shown;
    } cases[] = {
        { nullptr, "6" },
        { "[Config]\nSpeed=12\n", "12" },
        { "[Config]\nSpeed=66\n", "66" },
        { "[Config]\nSpeed=1\n", "1" },
        { "[Config]\nSpeed=0\n", "1" },
        { "[Config]\nSpeed=-7\n", "1" },
        { "[Config]\nSpeed=300\n", "66" },
        { "[Config]\nSpeed=0x1A\n", "26" },
        { "[Config]\nSpeed=ten\n", "6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // A fresh file for each row, so no earlier OK write carries over.
        TempConfig config;
        if (c.file)
            config.write(c.file);
        SettingsRun run;
        EXPECT_EQ(Form2->SpinEdit1.text(), c.shown);
        EXPECT_EQ(Form2->eventSource(), nullptr) << "a dialog that was never shown starts no toolkit";
        Form2->Button1.Click();
        EXPECT_TRUE(run.app.Terminated()) << "OK ends the program";
        EXPECT_EQ(config.read(), std::string("[Config]\nSpeed=") + c.shown + "\n");
    }
}

TEST(Form2, OkStoresTheFieldAsItReadsEvenWhenItWasEmptied)
{
    TempConfig config;
    SettingsRun run;
    // An emptied field is stored as 1, the lowest value.
    Form2->SpinEdit1.setText("");
    Form2->Button1.Click();
    EXPECT_EQ(config.read(), "[Config]\nSpeed=1\n");
}

TEST(Form2, CloseEndsTheProgramAndLeavesTheFileAlone)
{
    TempConfig config;
    // A comment line and spaces around '=' check that Close rewrites nothing, even after the value
    // was stepped.
    const std::string before = "; kept\n[Config]\nSpeed = 300\n";
    config.write(before);
    SettingsRun run;
    Form2->SpinEdit1.stepBy(-1);
    Form2->Button2.Click();
    EXPECT_TRUE(run.app.Terminated());
    EXPECT_EQ(config.read(), before);
}

TEST(Form2, ARefusedWriteIsReportedAndTheDialogStaysWithItsValue)
{
    TempConfig config;
    // A directory at the file's path makes the write fail.
    std::filesystem::create_directory(config.file());
    SettingsRun run;
    Form2->SpinEdit1.setValue(9);
    testing::internal::CaptureStderr();
    Form2->Button1.Click();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: Unable to write to GALVENTRIS.INI\n");
    EXPECT_FALSE(run.app.Terminated()) << "the program goes on after the error";
    EXPECT_EQ(Form2->SpinEdit1.text(), "9");
    EXPECT_TRUE(std::filesystem::is_directory(config.file()));
}

} // namespace
