#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A 16-bit pixel buffer in RGB565, the drawing surface and picture surface
// format of the display layer. Pixels are addressed row by row; the pitch is
// counted in pixels and may exceed the width.
//
// A surface either owns its pixels or is a view onto memory owned by someone
// else (a locked display surface, say), in which case that memory must
// outlive the view. Copying a view gives an owning copy of its pixels, so a
// copy never aliases the original.
class Surface16 {
public:
    Surface16() = default;
    Surface16(int width, int height);
    // A view onto width x height pixels at pixels, rows pitch pixels apart.
    Surface16(std::uint16_t* pixels, int width, int height, int pitch);

    Surface16(const Surface16& other);
    Surface16(Surface16&& other) noexcept;
    Surface16& operator=(const Surface16& other);
    Surface16& operator=(Surface16&& other) noexcept;
    ~Surface16() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int pitch() const { return m_pitch; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }

    std::uint16_t* scanline(int y) { return m_data + static_cast<std::ptrdiff_t>(y) * m_pitch; }
    const std::uint16_t* scanline(int y) const { return m_data + static_cast<std::ptrdiff_t>(y) * m_pitch; }

    // Checked accessors for tests and slow paths; out-of-range reads give 0
    // and out-of-range writes are dropped.
    std::uint16_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint16_t value);

    void fill(std::uint16_t value);

    // Same size and same visible pixels; the pitch and ownership don't count.
    bool operator==(const Surface16& other) const;

private:
    void copyFrom(const Surface16& other);

    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    std::vector<std::uint16_t> m_pixels;
    std::uint16_t* m_data = nullptr;
};

} // namespace platform
