#pragma once

#include <cstdint>
#include <string_view>

namespace settings {

// The settings file both modes share, and the one value it holds.
inline constexpr const char* FileName = "GALVENTRIS.INI";
inline constexpr const char* Section = "Config";
inline constexpr const char* SpeedKey = "Speed";
inline constexpr std::int32_t DefaultSpeed = 6;

// The stored speed, or 6 where the file, the section or the key is missing
// or the text is not an integer; a file too large to be settings counts as
// missing. Reading never fails.
std::int32_t ReadSpeed();

// Stores the speed as decimal text. Raises "Unable to write to
// GALVENTRIS.INI" if the file cannot be written.
void WriteSpeed(std::int32_t value);

// The integer a text denotes, or defaultValue: after leading spaces, either
// an optional sign and decimal digits within the 32-bit signed range, or a
// hexadecimal prefix ("$", "x", "X", "0x", "0X") and hexadecimal digits
// giving any 32-bit pattern. The digits must run to the end of the text.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

} // namespace settings
