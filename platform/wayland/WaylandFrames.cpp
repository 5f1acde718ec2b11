#include "platform/wayland/WaylandFrames.h"

#include "platform/gfx/Palette.h"

#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace platform::wayland {

namespace {

// The buffers a frame may be drawn into: two alternate while the compositor
// releases each in time, a third covers one it holds on to.
constexpr std::size_t MostFrameBuffers = 3;

const wl_callback_listener FrameListener = {
    .done = [](void* data, wl_callback* callback, std::uint32_t) {
        auto* slot = static_cast<wl_callback**>(data);
        if (*slot == callback)
            *slot = nullptr;
        wl_callback_destroy(callback);
    },
};

// Where a stretch of now to width x height differs from the same stretch of
// before, a surface of the same size; a pixel more at each edge makes up
// for the stretch's rounding.
StretchArea changedArea(const Surface16& before, const Surface16& now, int width, int height)
{
    int left = now.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < now.height(); ++y) {
        const std::uint16_t* a = before.scanline(y);
        const std::uint16_t* b = now.scanline(y);
        if (std::memcmp(a, b, static_cast<std::size_t>(now.width()) * 2) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int first = 0;
        while (a[first] == b[first])
            ++first;
        int last = now.width() - 1;
        while (a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    auto scaled = [](int value, int to, int from) { return static_cast<int>(static_cast<long long>(value) * to / from); };
    return { std::max(0, scaled(left, width, now.width()) - 1), std::max(0, scaled(top, height, now.height()) - 1),
             std::min(width, scaled(right + 1, width, now.width()) + 2),
             std::min(height, scaled(bottom + 1, height, now.height()) + 2) };
}

} // namespace

Frames::~Frames()
{
    release();
}

void Frames::preparePalette()
{
    if (!m_palette.empty())
        return;
    // Every RGB565 value once, as the compositor's little-endian XRGB8888.
    // The unused byte is set all the same: some compositors pass it on as
    // alpha (weston's screenshots come out transparent, and so black,
    // without it).
    m_palette = rgb565Palette([](Rgb c) {
        std::uint32_t pixel = 0xFF000000u | std::uint32_t { c.r } << 16 | std::uint32_t { c.g } << 8 | c.b;
        if constexpr (std::endian::native == std::endian::big)
            pixel = __builtin_bswap32(pixel);
        return pixel;
    });
}

bool Frames::make(int width, int height, int surfaceWidth, int surfaceHeight, std::string& failure)
{
    m_width = width;
    m_height = height;
    m_surfaceWidth = surfaceWidth;
    m_surfaceHeight = surfaceHeight;
    m_buffers.clear();
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<ShmBuffer> buffer = ShmBuffer::make(m_globals.shm, width, height, failure);
        if (!buffer) {
            m_buffers.clear();
            return false;
        }
        m_buffers.push_back({ std::move(buffer), {} });
    }
    preparePalette();
    m_shown = Surface16(surfaceWidth, surfaceHeight);
    m_haveShown = false;
    return true;
}

void Frames::release()
{
    forgetFrameOnItsWay();
    m_buffers.clear();
    m_shown = Surface16();
    m_haveShown = false;
}

void Frames::forgetFrameOnItsWay()
{
    if (m_frameCallback) {
        wl_callback_destroy(m_frameCallback);
        m_frameCallback = nullptr;
    }
}

Frames::Buffer* Frames::freeBuffer()
{
    for (Buffer& buffer : m_buffers) {
        if (!buffer.buffer->busy())
            return &buffer;
    }
    if (m_buffers.size() >= MostFrameBuffers)
        return nullptr;
    std::string failure;
    std::unique_ptr<ShmBuffer> buffer = ShmBuffer::make(m_globals.shm, m_width, m_height, failure);
    if (!buffer)
        return nullptr;
    m_buffers.push_back({ std::move(buffer), {} });
    return &m_buffers.back();
}

bool Frames::present(wl_surface* surface, bool whole, const Surface16& frame)
{
    if (m_frameCallback)
        return false;
    whole = whole || !m_haveShown;
    const StretchArea damage = whole ? StretchArea { 0, 0, m_width, m_height }
                                     : changedArea(m_shown, frame, m_width, m_height);
    if (damage.empty())
        return false;
    Buffer* buffer = freeBuffer();
    if (!buffer)
        return false;
    buffer->stretch.copyChanged(frame, buffer->buffer->pixels(), m_width, m_height, buffer->buffer->pitch(), 4,
                                &m_palette);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(m_shown.scanline(y), frame.scanline(y), static_cast<std::size_t>(frame.width()) * 2);
    m_haveShown = true;
    wl_surface_attach(surface, buffer->buffer->buffer(), 0, 0);
    if (m_globals.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface, damage.left, damage.top, damage.right - damage.left,
                                 damage.bottom - damage.top);
    else
        wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
    m_frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(m_frameCallback, &FrameListener, &m_frameCallback);
    wl_surface_commit(surface);
    buffer->buffer->committed();
    return true;
}

} // namespace platform::wayland
