/*
 * Decodes an in-memory BMP into a 16-bit surface. Header fields are read little-endian, and each
 * offset and size is checked against the buffer length before use. The palette and the rows are
 * then copied into a top-down byte buffer, and surfaceFromIndexed maps the indexes to RGB565.
 * Every refusal goes through refuse, which fills why when it is given and returns no surface.
 */
#include "platform/gfx/Bmp.h"

#include "platform/gfx/DrawTurned.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;

std::uint32_t littleEndian(const unsigned char* at, int bytes)
{
    std::uint32_t value = 0;
    // Walks from the highest byte down, so the first byte ends up least significant; e.g. bytes
    // 0x34 0x12 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

std::optional<Surface16> refuse(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<Surface16> decodeBmp(const unsigned char* data, std::size_t size, std::string* why)
{
    if (!data || size < FileHeaderSize + InfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return refuse(why, "the picture is not a BMP file");
    const std::uint32_t pixelOffset = littleEndian(data + 10, 4);
    const std::uint32_t headerSize = littleEndian(data + 14, 4);
    const auto width = static_cast<std::int32_t>(littleEndian(data + 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(data + 22, 4));
    const std::uint32_t bitsPerPixel = littleEndian(data + 28, 2);
    const std::uint32_t compression = littleEndian(data + 30, 4);
    std::uint32_t coloursUsed = littleEndian(data + 46, 4);
    // The subtraction cannot wrap, since size is already at least 54 here.
    if (headerSize < InfoHeaderSize || headerSize > size - FileHeaderSize)
        return refuse(why, "the picture's header is not one this reader knows");
    if (bitsPerPixel != 8 || compression != 0)
        return refuse(why, "the picture is not an uncompressed 8-bit palettised BMP");
    // A negative height marks rows stored top-down. The sizes are kept small
    // enough that no product below can overflow.
    constexpr std::int32_t Largest = 1 << 14;
    if (width <= 0 || width > Largest || height == 0 || height < -Largest || height > Largest)
        return refuse(why, "the picture's size is out of range");
    // Zero means a full palette, and larger counts are capped at the 256 entries an 8-bit index
    // reaches.
    if (coloursUsed == 0 || coloursUsed > 256)
        coloursUsed = 256;
    const std::size_t paletteOffset = FileHeaderSize + headerSize;
    if (paletteOffset + std::size_t { coloursUsed } * 4 > size)
        return refuse(why, "the picture's palette runs past the end of the file");
    const int rows = std::abs(height);
    // Rows are padded to a multiple of 4 bytes; e.g. width 5 gives pitch 8.
    const std::size_t pitch = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    // pixelOffset is tested first so that size - pixelOffset cannot wrap.
    if (pixelOffset > size || pitch * static_cast<std::size_t>(rows) > size - pixelOffset)
        return refuse(why, "the picture's pixels run past the end of the file");

    std::array<Rgb, 256> palette {};
    for (std::size_t i = 0; i < coloursUsed; ++i) {
        const unsigned char* entry = data + paletteOffset + i * 4; // blue, green, red, reserved
        palette[i] = { entry[2], entry[1], entry[0] };
    }
    std::vector<std::uint8_t> topDown(pitch * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // Bottom-up files (positive height) store the top row last, so output row y reads stored
        // row rows - 1 - y; e.g. with 3 rows, y 0 reads stored row 2.
        const int stored = height > 0 ? rows - 1 - y : y;
        const unsigned char* row = data + pixelOffset + pitch * static_cast<std::size_t>(stored);
        std::copy_n(row, pitch, topDown.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<std::size_t>(y)));
    }
    return surfaceFromIndexed(topDown.data(), width, rows, static_cast<int>(pitch), palette);
}

} // namespace platform
