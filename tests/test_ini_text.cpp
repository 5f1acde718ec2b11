/*
 * Checks the profile reader and writer on INI text: findValue looks up a key within a section, and
 * withValue returns the whole text with one key set. Section and key names match regardless of
 * case and surrounding spaces, and the first match wins. One byte-order mark counts only at the
 * very start of the text. The writer touches only the first matching line, or adds what is
 * missing.
 */
#include "platform/ini/IniText.h"

#include <gtest/gtest.h>

namespace {

// A UTF-8 byte-order mark, as some editors save before a file's first line.
#define BOM "\xEF\xBB\xBF"

using platform::profile::findValue;
using platform::profile::withValue;

// Values are trimmed, and one matching pair of quotes is stripped, while an unpaired quote stays.
// An empty value is an empty string, not absent. Lines starting with ; or # are skipped, as is a
// line with no =, and only the first = splits. Keys above any header belong to no section. A
// second mark, or a mark not at the very start, is plain text, so the header or key after it is
// not recognized.
TEST(ProfileRead, FollowsThePrivateProfileRules)
{
    static const struct {
        const char* text;
        const char* expected; // nullptr: no value
    } cases[] = {
        { "", nullptr },
        { "[Config]\nSpeed=1\n", "1" },
        { "[ config ]\n  SPEED  =  1 2  \n", "1 2" },
        { "[Config]\r\nSpeed=1\r\n", "1" },
        { "[Config]\nSpeed=\"quoted\"\n", "quoted" },
        { "[Config]\nSpeed='quoted'\n", "quoted" },
        { "[Config]\nSpeed=\"half\n", "\"half" },
        { "[Config]\nSpeed=\n", "" },
        { "[Config]\nSpeed=first\nSpeed=second\n", "first" },
        { "[Other]\nSpeed=1\n[Config]\nSpeed=2\n", "2" },
        { "[Config]\nX=1\n[Other]\nSpeed=2\n", nullptr },
        { "Speed=1\n[Config]\n", nullptr },
        { "[Config]\n;Speed=1\n#Speed=2\nSpeed=3", "3" },
        { "[Config]\nSpeed 1\n", nullptr },
        { "[Config]\nSpeed=a=b\n", "a=b" },
        { BOM "[Config]\nSpeed=64\n", "64" },
        { BOM "[Config]\r\nSpeed=64\r\n", "64" },
        { BOM, nullptr },
        { BOM "Speed=64\n[Config]\n", nullptr },
        { BOM BOM "[Config]\nSpeed=64\n", nullptr },
        { "\n" BOM "[Config]\nSpeed=64\n", nullptr },
        { "[Config]\n" BOM "Speed=64\n", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = findValue(c.text, "Config", "Speed");
        if (c.expected) {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, c.expected);
        } else {
            EXPECT_FALSE(value.has_value());
        }
    }
}

// A 3000-character value comes back cut to MaxValueLength; only the size is checked.
TEST(ProfileRead, CutsLongValues)
{
    std::string text = "[Config]\nSpeed=" + std::string(3000, '9') + "\n";
    EXPECT_EQ(findValue(text, "Config", "Speed")->size(), platform::profile::MaxValueLength);
}

// A replaced value keeps the spaces around it but drops an inline "; x" comment. A missing key
// goes after its section's last line, before blank lines and the next header. A missing section
// goes at the end, after a line break is added if the text lacks one; a lone trailing \r becomes
// \r\n. Added lines use \r\n when the text already has \r\n line ends. After a doubled mark the
// header is not recognized, so a new section is appended.
TEST(ProfileWrite, EditsOnlyWhatItMust)
{
    static const struct {
        const char* before;
        const char* after;
    } cases[] = {
        { "", "[Config]\nSpeed=7\n" },
        { "[Other]\nA=1\n", "[Other]\nA=1\n[Config]\nSpeed=7\n" },
        { "[Other]\nA=1", "[Other]\nA=1\n[Config]\nSpeed=7\n" },
        { "[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Config]\r\nSpeed=7\r\n" },
        { "[Config]\nSpeed=12\n", "[Config]\nSpeed=7\n" },
        { "[Config]\nSpeed = 12 ; x \n", "[Config]\nSpeed = 7 \n" },
        { "[Config]\nSpeed=1\nSpeed=2\n", "[Config]\nSpeed=7\nSpeed=2\n" },
        { "[Config]\nA=1\n\n[Other]\nB=2\n", "[Config]\nA=1\nSpeed=7\n\n[Other]\nB=2\n" },
        { "[Config]\nA=1", "[Config]\nA=1\nSpeed=7\n" },
        { "[Config]", "[Config]\nSpeed=7\n" },
        { "[Config]\r", "[Config]\r\nSpeed=7\n" },
        { "[Other]\r\nA=1\r", "[Other]\r\nA=1\r\n[Config]\r\nSpeed=7\r\n" },
        { "[Config]\n[Other]\nSpeed=1\n", "[Config]\nSpeed=7\n[Other]\nSpeed=1\n" },
        { "[Config]\nA=1\n[Config]\nSpeed=1\n", "[Config]\nA=1\nSpeed=7\n[Config]\nSpeed=1\n" },
        { BOM "[Config]\nSpeed=64\n", BOM "[Config]\nSpeed=7\n" },
        { BOM "[Config]\r\nSpeed=64\r\n", BOM "[Config]\r\nSpeed=7\r\n" },
        { BOM, BOM "[Config]\nSpeed=7\n" },
        { BOM "[Other]\r\nA=1", BOM "[Other]\r\nA=1\r\n[Config]\r\nSpeed=7\r\n" },
        { BOM BOM "[Config]\nSpeed=64\n", BOM BOM "[Config]\nSpeed=64\n[Config]\nSpeed=7\n" },
        { "[Config]\n" BOM "Speed=64\n", "[Config]\n" BOM "Speed=64\nSpeed=7\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(withValue(c.before, "Config", "Speed", "7"), c.after);
    }
}

} // namespace
