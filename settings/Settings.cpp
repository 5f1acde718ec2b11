/*
 * Reads and writes the saver's speed in its INI file, parsing the stored text with StrToIntDef,
 * which accepts decimal or hexadecimal and falls back to the default on anything else.
 */
#include "settings/Settings.h"

#include "platform/ini/IniFile.h"

#include <string>

namespace settings {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue)
{
    // Only spaces are skipped, and only at the front: a tab or a trailing space makes the text
    // fall back to the default.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);

    std::size_t prefix = 0;
    if (text.starts_with("0x") || text.starts_with("0X"))
        prefix = 2;
    else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        prefix = 1;
    if (prefix > 0) {
        text.remove_prefix(prefix);
        if (text.empty())
            return defaultValue;
        std::uint64_t value = 0;
        for (char c : text) {
            int digit = hexDigit(c);
            if (digit < 0)
                return defaultValue;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so the 64-bit value never holds more than 32 bits;
            // "$FFFFFFFF" gives -1, "$100000000" the default.
            if (value > 0xFFFFFFFFu)
                return defaultValue;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return defaultValue;
    // The negative limit is one larger, so "-2147483648" parses while "2147483648" falls back.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return defaultValue;
        value = value * 10 + (c - '0');
        if (value > limit)
            return defaultValue;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t ReadSpeed()
{
    platform::TIniFile ini(FileName);
    std::string text = ini.ReadString(Section, SpeedKey, "");
    // Needs a digit after the prefix: "0x1F" becomes "$1F", while a bare "0x" is left and falls
    // back to the default.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    return StrToIntDef(text, DefaultSpeed);
}

void WriteSpeed(std::int32_t value)
{
    platform::TIniFile ini(FileName);
    ini.WriteString(Section, SpeedKey, std::to_string(value));
}

} // namespace settings
