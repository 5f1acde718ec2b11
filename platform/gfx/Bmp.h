#pragma once

#include "platform/gfx/Surface.h"

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Reads a BMP file of the one kind the program carries: uncompressed, 8 bits
// a pixel with a palette, an information header of 40 bytes or a later,
// longer one, rows stored bottom-up or top-down. The result is in RGB565,
// each palette entry truncated, so black stays device colour 0. Any other
// file, or one whose parts run past its end, gives nothing and, where why
// is given, the reason.
std::optional<Surface16> decodeBmp(const unsigned char* data, std::size_t size, std::string* why = nullptr);

} // namespace platform
