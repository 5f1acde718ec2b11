#include "platform/wayland/WaylandFrames.h"

#include "platform/gfx/Palette.h"

#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <climits>

namespace platform::wayland {

namespace {

// The buffers a frame may be drawn into: two alternate while the compositor
// releases each in time, a third covers one it holds on to.
constexpr std::size_t MostFrameBuffers = 3;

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
        m_buffers.push_back({ std::move(buffer), StretchTiles::everything() });
    }
    preparePalette();
    m_stretch.forget();
    m_unsent = {};
    return true;
}

void Frames::release()
{
    forgetFrameOnItsWay();
    m_buffers.clear();
    m_unsent = {};
}

void Frames::forgetFrameOnItsWay()
{
    if (m_frameCallback) {
        wl_callback_destroy(m_frameCallback);
        m_frameCallback = nullptr;
    }
    m_onItsWay.forget();
}

// The frame callback is the compositor's word that the frame committed with
// it is on the screen.
const wl_callback_listener Frames::FrameListener = {
    .done = [](void* data, wl_callback* callback, std::uint32_t) {
        auto* frames = static_cast<Frames*>(data);
        if (frames->m_frameCallback == callback) {
            frames->m_frameCallback = nullptr;
            frames->m_onItsWay.shown();
        }
        wl_callback_destroy(callback);
    },
};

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
    m_buffers.push_back({ std::move(buffer), StretchTiles::everything() });
    return &m_buffers.back();
}

// Each buffer is brought up to date from the frame where it missed what
// went through the others; the compositor is told only what changed since
// the frame it shows, or the whole frame on a surface that showed none.
bool Frames::present(wl_surface* surface, bool whole, const Surface16& frame)
{
    if (!m_onItsWay.free())
        return false;
    const StretchTiles changed = m_stretch.changedTiles(frame, m_width, m_height, 4, &m_palette);
    for (Buffer& buffer : m_buffers)
        buffer.stale.unite(changed);
    if (whole)
        m_unsent = StretchTiles::everything();
    else
        m_unsent.unite(changed);
    if (m_unsent.empty())
        return false;
    Buffer* buffer = freeBuffer();
    if (!buffer)
        return false;
    for (const StretchArea& area : m_stretch.areasOf(buffer->stale))
        m_stretch.copyArea(frame, buffer->buffer->pixels(), m_width, m_height, buffer->buffer->pitch(), 4, &m_palette,
                           area);
    buffer->stale.clear();
    const std::vector<StretchArea> damage = m_stretch.areasOf(m_unsent);
    m_unsent.clear();
    wl_surface_attach(surface, buffer->buffer->buffer(), 0, 0);
    if (m_globals.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        for (const StretchArea& area : damage)
            wl_surface_damage_buffer(surface, area.left, area.top, area.right - area.left, area.bottom - area.top);
    } else {
        wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    m_frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(m_frameCallback, &FrameListener, this);
    m_onItsWay.send();
    wl_surface_commit(surface);
    buffer->buffer->committed();
    return true;
}

} // namespace platform::wayland
