#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text of an INI file, read and edited with the semantics programs
// written for the Windows private-profile service expect: section and key
// names match without regard to case, blanks around names and values are
// stripped, a value in matching quotes loses them, and the first matching
// key wins. Lines starting with ';' or '#' are comments. LF and CRLF files
// both read. A UTF-8 byte-order mark at the very start of the text, as some
// editors save, is not part of the first line; anywhere else it is text.
namespace platform::profile {

// The longest value a read returns; longer values are cut.
inline constexpr std::size_t MaxValueLength = 2047;

// The value of key in section of the INI text, or nothing.
std::optional<std::string> findValue(std::string_view text, std::string_view section, std::string_view key);

// The INI text with key in section set to value: the first matching key is
// replaced in place, a missing key goes at the end of its section, a missing
// section at the end of the text. Every other byte, a byte-order mark
// included, stays as it was.
std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

} // namespace platform::profile
