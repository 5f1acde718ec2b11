#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A small editor of INI text files with the semantics programs written for
// the Windows private-profile service expect: section and key names match
// without regard to case, blanks around names and values are stripped, a
// value in matching quotes loses them, and the first matching key wins.
// Lines starting with ';' or '#' are comments. LF and CRLF files both read.
namespace profile {

// The longest value a read returns; longer values are cut.
inline constexpr std::size_t MaxValueLength = 2047;

// The value of key in section of the INI text, or nothing.
std::optional<std::string> findValue(std::string_view text, std::string_view section, std::string_view key);

// The INI text with key in section set to value: the first matching key is
// replaced in place, a missing key goes at the end of its section, a missing
// section at the end of the text. Every other byte stays as it was.
std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

// Reads a value from a file. A missing or unreadable file has no value.
std::optional<std::string> readValue(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Writes a value into a file, creating its directory (mode 0700) and the
// file as needed. The old file is replaced atomically by a complete new one
// with the same permission bits; on failure it is left exactly as it was and
// false is returned.
bool writeValue(const std::filesystem::path& file, std::string_view section, std::string_view key, std::string_view value);

} // namespace profile

// Where a bare settings file name lives: the user's configuration directory
// ($XDG_CONFIG_HOME if it is an absolute path, else $HOME/.config, else the
// home directory from the password database), never the current directory.
std::filesystem::path configFilePath(std::string_view bareName);

} // namespace platform
