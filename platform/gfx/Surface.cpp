#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace platform {

Surface16::Surface16(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("Surface16: negative size");
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    m_data = m_pixels.data();
}

Surface16::Surface16(std::uint16_t* pixels, int width, int height, int pitch)
{
    if (width < 0 || height < 0 || pitch < width)
        throw std::invalid_argument("Surface16: bad view geometry");
    if (pixels == nullptr && width > 0 && height > 0)
        throw std::invalid_argument("Surface16: view of no memory");
    m_width = width;
    m_height = height;
    m_pitch = pitch;
    m_data = pixels;
}

Surface16::Surface16(const Surface16& other)
{
    copyFrom(other);
}

Surface16::Surface16(Surface16&& other) noexcept
    : m_width(other.m_width)
    , m_height(other.m_height)
    , m_pitch(other.m_pitch)
    , m_pixels(std::move(other.m_pixels))
    , m_data(other.m_data)
{
    // Moving a vector keeps its buffer, so m_data stays valid for both an
    // owning surface and a view.
    other.m_width = other.m_height = other.m_pitch = 0;
    other.m_pixels.clear();
    other.m_data = nullptr;
}

Surface16& Surface16::operator=(const Surface16& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

Surface16& Surface16::operator=(Surface16&& other) noexcept
{
    if (this != &other) {
        m_width = other.m_width;
        m_height = other.m_height;
        m_pitch = other.m_pitch;
        m_pixels = std::move(other.m_pixels);
        m_data = other.m_data;
        other.m_width = other.m_height = other.m_pitch = 0;
        other.m_pixels.clear();
        other.m_data = nullptr;
    }
    return *this;
}

void Surface16::copyFrom(const Surface16& other)
{
    // Always an owning, tightly packed copy: a copied view must not keep
    // writing into the memory it was a view of.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(other.m_width) * static_cast<std::size_t>(other.m_height));
    for (int y = 0; y < other.m_height; ++y)
        std::copy_n(other.scanline(y), other.m_width, pixels.data() + static_cast<std::size_t>(y) * other.m_width);
    m_width = other.m_width;
    m_height = other.m_height;
    m_pitch = other.m_width;
    m_pixels = std::move(pixels);
    m_data = m_pixels.data();
}

std::uint16_t Surface16::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return scanline(y)[x];
}

void Surface16::setPixel(int x, int y, std::uint16_t value)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    scanline(y)[x] = value;
}

void Surface16::fill(std::uint16_t value)
{
    if (empty())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * sizeof(std::uint16_t);
    // Clearing runs every frame, so it goes by memset and memcpy, not a
    // 16-bit loop: when both bytes of the value agree (0 above all) each row
    // is one memset, otherwise the first row is filled once and copied.
    if ((value & 0xFF) == (value >> 8)) {
        const int byte = value & 0xFF;
        if (m_pitch == m_width)
            std::memset(m_data, byte, rowBytes * static_cast<std::size_t>(m_height));
        else
            for (int y = 0; y < m_height; ++y)
                std::memset(scanline(y), byte, rowBytes);
        return;
    }
    std::fill_n(scanline(0), m_width, value);
    for (int y = 1; y < m_height; ++y)
        std::memcpy(scanline(y), scanline(0), rowBytes);
}

bool Surface16::operator==(const Surface16& other) const
{
    if (m_width != other.m_width || m_height != other.m_height)
        return false;
    for (int y = 0; y < m_height; ++y)
        if (!std::equal(scanline(y), scanline(y) + m_width, other.scanline(y)))
            return false;
    return true;
}

} // namespace platform
