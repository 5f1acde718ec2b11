/*
 * Checks the settings layer in three parts: how StrToIntDef reads decimal and hexadecimal text
 * against a fallback, how ReadSpeed finds the Speed key in the Config section with 6 as its
 * default, and how WriteSpeed rewrites the file. Each case builds its own TempConfig, so a file
 * from one row never reaches the next. The WriteSpeed tests read their result back through
 * ReadSpeed or the raw file, and they also check the directory and file modes, the umask, and what
 * a refused write leaves.
 */
#include "settings/Settings.h"

#include "TempConfig.h"
#include "platform/app/Exception.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(StrToIntDef, ConvertsTheTextsTheFileMayHold)
{
    // A default no row expects, so a function that ignores its default
    // (or returns the saver's default speed instead) fails.
    constexpr std::int32_t fallback = -99;
    // The rows set out the accepted forms. Decimal may have a sign and leading spaces. Hexadecimal
    // may start with $, x, X, 0x or 0X and is taken as a 32-bit pattern, so $FFFFFFFF reads as -1.
    // Leading zeros do not count toward that limit, so $000000001 is 1 but $100000000 is too
    // large. Trailing text, tabs, a sign before a hex prefix, and decimals outside int all give
    // the fallback.
    static const struct {
        const char* input;
        std::int32_t expected;
    } cases[] = {
        { "12", 12 },
        { "-3", -3 },
        { "300", 300 },
        { "+7", 7 },
        { "007", 7 },
        { "   42", 42 },
        { "-0", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", fallback },
        { "-2147483649", fallback },
        { "99999999999999999999", fallback },
        { "$1A", 26 },
        { "$1a", 26 },
        { "x1A", 26 },
        { "X1a", 26 },
        { "0x1A", 26 },
        { "0X1A", 26 },
        { "$FFFFFFFF", -1 },
        { "$80000000", -2147483647 - 1 },
        { "$7FFFFFFF", 2147483647 },
        { "$000000001", 1 },
        { "$100000000", fallback },
        { "-$1A", fallback },
        { "+$1A", fallback },
        { "-0x1A", fallback },
        { "$", fallback },
        { "x", fallback },
        { "0x", fallback },
        { "$G", fallback },
        { "", fallback },
        { "-", fallback },
        { "+", fallback },
        { "12abc", fallback },
        { "ten", fallback },
        { "12 ", fallback },
        { "1 2", fallback },
        { "\t12", fallback },
        { "--5", fallback },
        { "1.5", fallback },
    };
    for (const auto& c : cases) {
        // All rows share one EXPECT, so the trace names the input that failed.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(settings::StrToIntDef(c.input, fallback), c.expected);
    }
}

TEST(ReadSpeed, ReadsTheStoredValueOrSix)
{
    // The rows show the reading rules. The section and key match without regard to case. Spaces,
    // CR line ends and quotes around the value are dropped. The first of two Speed keys wins, and
    // lines starting with ; are comments. A last line with no newline is still read. An empty or
    // unreadable value gives 6.
    static const struct {
        const char* file; // nullptr: no file at all
        std::int32_t expected;
    } cases[] = {
        { nullptr, 6 },
        { "", 6 },
        { "[Other]\nSpeed=9\n", 6 },
        { "[Config]\nOther=9\n", 6 },
        { "[Config]\nSpeed=12\n", 12 },
        { "[config]\nspeed = 12 \n", 12 },
        { "[Config]\r\nSpeed=-3\r\n", -3 },
        { "[Config]\nSpeed=0x1A\n", 26 },
        { "[Config]\nSpeed=0X1a\n", 26 },
        { "[Config]\nSpeed=$1A\n", 26 },
        { "[Config]\nSpeed=\"44\"\n", 44 },
        { "[Config]\nSpeed=ten\n", 6 },
        { "[Config]\nSpeed=\n", 6 },
        { "[Config]\nSpeed=5\nSpeed=8\n", 5 },
        { "[Config]\n; Speed=9\nSpeed=4", 4 },
        // A byte-order mark, as some editors save, before the first line.
        { "\xEF\xBB\xBF[Config]\nSpeed=64\n", 64 },
        { "\xEF\xBB\xBF[Config]\r\nSpeed=64\r\n", 64 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // With no text written, the file does not exist and ReadSpeed has nothing to find.
        TempConfig config;
        if (c.file)
            config.write(c.file);
        EXPECT_EQ(settings::ReadSpeed(), c.expected);
    }
}

TEST(ReadSpeed, CutsValuesLongerThanTheBuffer)
{
    TempConfig config;
    // "$", 2045 zeros and "1A" is 2048 characters: the cut keeps the "1" and
    // drops the "A", so the value reads as 1 rather than 26.
    config.write("[Config]\nSpeed=$" + std::string(2045, '0') + "1A\n");
    EXPECT_EQ(settings::ReadSpeed(), 1);
}

TEST(WriteSpeed, WritesDecimalTextThatReadsBack)
{
    for (std::int32_t value : { 7, 1, 66, 0, -3, 2147483647, -2147483647 - 1 }) {
        SCOPED_TRACE(value);
        TempConfig config;
        settings::WriteSpeed(value);
        // A missing file is created holding only the header and the key, with LF line ends, and
        // the value is in decimal even for INT_MIN.
        EXPECT_EQ(config.read(), "[Config]\nSpeed=" + std::to_string(value) + "\n");
        EXPECT_EQ(settings::ReadSpeed(), value);
    }
}

TEST(WriteSpeed, ChangesOnlyTheValueInAFileWithOtherContent)
{
    TempConfig config;
    const std::string before = "; kept as it is\r\n[Display]\r\nMode = 1\r\n\r\n[CONFIG]\r\nColour=3\r\n  speed = 12  \r\nTail=x\r\n[Last]\r\nSpeed=99\r\n";
    const std::string after = "; kept as it is\r\n[Display]\r\nMode = 1\r\n\r\n[CONFIG]\r\nColour=3\r\n  speed = 7  \r\nTail=x\r\n[Last]\r\nSpeed=99\r\n";
    config.write(before);
    // Only the value of the Speed key under [CONFIG] changes. Its spacing, the CR line ends, the
    // comment, the other sections and the Speed under [Last] stay byte for byte.
    settings::WriteSpeed(7);
    EXPECT_EQ(config.read(), after);
}

TEST(WriteSpeed, CreatesTheConfigurationDirectoryPrivately)
{
    TempConfig config;
    ::setenv("XDG_CONFIG_HOME", (config.root() / "new" / "config").c_str(), 1);
    // Neither level of the new XDG_CONFIG_HOME exists yet, so WriteSpeed has to create them.
    settings::WriteSpeed(9);
    struct stat status {};
    // Only the innermost directory is checked for 0700; the mode of the directory named new is not
    // tested.
    ASSERT_EQ(::stat((config.root() / "new" / "config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(settings::ReadSpeed(), 9);
}

TEST(WriteSpeed, KeepsThePermissionBitsOfTheOldFile)
{
    TempConfig config;
    config.write("[Config]\nSpeed=3\n");
    ::chmod(config.file().c_str(), 0640);
    // The rewrite must keep the 0640 of the old file rather than the mode a new file would get.
    settings::WriteSpeed(4);
    struct stat status {};
    ASSERT_EQ(::stat(config.file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(WriteSpeed, GivesANewFileTheModeTheUmaskAllowsAndLeavesTheUmask)
{
    // This sets a known umask and keeps the old one, so the loop's masks do not outlast the test.
    const mode_t saved = ::umask(022);
    for (mode_t mask : { 022, 077, 027 }) {
        SCOPED_TRACE(mask);
        TempConfig config;
        ::umask(mask);
        settings::WriteSpeed(5);
        struct stat status {};
        ASSERT_EQ(::stat(config.file().c_str(), &status), 0);
        // With mask 027, 0666 & ~027 gives 0640.
        EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
        // umask returns the mask it replaces, so setting the same mask again reads it without
        // changing it.
        EXPECT_EQ(::umask(mask), mask) << "the write changed the process's umask";
    }
    ::umask(saved);
}

// Run as root, permission bits refuse nothing; a directory where the file
// should be, or a regular file where the directory should be, refuses the
// write for everyone.
TEST(WriteSpeed, RefusedWriteRaisesAndLeavesEverythingAsItWas)
{
    {
        TempConfig config;
        // Even as root, no file can be put where this directory stands.
        std::filesystem::create_directory(config.file());
        try {
            settings::WriteSpeed(7);
            FAIL() << "the write was not refused";
        } catch (const platform::Exception& error) {
            EXPECT_STREQ(error.what(), "Unable to write to GALVENTRIS.INI");
        }
        EXPECT_TRUE(std::filesystem::is_directory(config.file()));
        // Only the directory itself may remain in the root; any other entry is a copy the failed
        // write left there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config.root()), {}), 1) << "a temporary file was left behind";
        // The directory holds no settings, so reading it gives the default.
        EXPECT_EQ(settings::ReadSpeed(), 6);
    }
    {
        TempConfig config;
        std::ofstream(config.root() / "file") << "not a directory";
        ::setenv("XDG_CONFIG_HOME", (config.root() / "file").c_str(), 1);
        // A regular file sits where the configuration directory should be, so the directory can be
        // neither used nor created.
        EXPECT_THROW(settings::WriteSpeed(7), platform::Exception);
        ::setenv("XDG_CONFIG_HOME", config.root().c_str(), 1);
        std::ifstream in(config.root() / "file");
        std::string contents((std::istreambuf_iterator<char>(in)), {});
        // The failed write must not have changed the file that blocked the directory.
        EXPECT_EQ(contents, "not a directory");
    }
}

} // namespace
