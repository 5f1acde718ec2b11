#include "platform/x11/Frames.h"

#include "platform/gfx/Palette.h"

#include "platform/x11/Xcb.h"

#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <unistd.h>

#include <algorithm>
#include <bit>

namespace platform::x11 {

namespace {

// A channel of 5 or 6 bits widened to 8 the usual way, then put where the
// visual's mask wants it.
std::uint32_t channel(std::uint32_t value8, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t scaled = bits <= 8 ? value8 >> (8 - bits) : value8 << (bits - 8);
    return (scaled << shift) & mask;
}

std::uint32_t swapped(std::uint32_t value, int bytes)
{
    std::uint32_t out = 0;
    for (int i = 0; i < bytes; ++i)
        out |= ((value >> (8 * i)) & 0xFF) << (8 * (bytes - 1 - i));
    return out;
}

} // namespace

FrameExtensionsQuery::FrameExtensionsQuery(xcb_connection_t* connection)
    : m_connection(connection)
{
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    xcb_prefetch_extension_data(connection, &xcb_present_id);
    xcb_prefetch_extension_data(connection, &xcb_xfixes_id);
    m_shm = xcb_get_extension_data(connection, &xcb_shm_id);
    m_present = xcb_get_extension_data(connection, &xcb_present_id);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (m_shm && m_shm->present)
        m_shmCookie = xcb_shm_query_version(connection);
    if (m_present && m_present->present)
        m_presentCookie = xcb_present_query_version(connection, 1, 2);
    // XFixes must hear the client's version before anything else.
    if (xfixes && xfixes->present)
        m_xfixesCookie = xcb_xfixes_query_version(connection, 5, 0);
}

FrameExtensions FrameExtensionsQuery::answers()
{
    FrameExtensions extensions;
    if (m_shmCookie) {
        auto version = reply<xcb_shm_query_version_reply_t>(m_connection, xcb_shm_query_version_reply, *m_shmCookie);
        extensions.shmFd = version
            && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
        extensions.shmPixmaps = version && version->shared_pixmaps
            && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
        extensions.shmEvent = m_shm->first_event;
    }
    bool regions = false;
    if (m_xfixesCookie) {
        auto version = reply<xcb_xfixes_query_version_reply_t>(m_connection, xcb_xfixes_query_version_reply,
                                                               *m_xfixesCookie);
        regions = version && version->major_version >= 2;
    }
    if (m_presentCookie) {
        auto version = reply<xcb_present_query_version_reply_t>(m_connection, xcb_present_query_version_reply,
                                                                *m_presentCookie);
        extensions.present = version && regions;
        extensions.presentOpcode = m_present->major_opcode;
    }
    m_shmCookie.reset();
    m_presentCookie.reset();
    m_xfixesCookie.reset();
    return extensions;
}

Frames::Frames(xcb_connection_t* connection, const xcb_screen_t& screen, const FrameExtensions& extensions)
    : m_connection(connection)
    , m_screen(screen)
    , m_extensions(extensions)
{
}

Frames::~Frames()
{
    release();
    if (m_notices)
        xcb_disconnect(m_notices);
}

bool Frames::makeFormat(std::string* why)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    int bitsPerPixel = 0;
    int pad = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == m_screen.root_depth) {
            bitsPerPixel = formats.data->bits_per_pixel;
            pad = formats.data->scanline_pad;
        }
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(&m_screen); depths.rem && !visual; xcb_depth_next(&depths)) {
        if (depths.data->depth != m_screen.root_depth)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == m_screen.root_visual)
                visual = visuals.data;
        }
    }
    const bool direct = visual
        && (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR || visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
    if (!direct || bitsPerPixel < 16 || bitsPerPixel > 32 || bitsPerPixel % 8 || pad <= 0) {
        if (why) {
            *why = "the screen's pixel format is not supported: depth " + std::to_string(m_screen.root_depth) + ", "
                + std::to_string(bitsPerPixel) + " bits a pixel" + (direct ? "" : ", not true colour");
        }
        return false;
    }
    m_bytesPerPixel = bitsPerPixel / 8;
    m_pitch = (m_width * bitsPerPixel + pad - 1) / pad * pad / 8;

    const bool sameOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
    m_palette.clear();
    if (m_bytesPerPixel == 2 && visual->red_mask == 0xF800 && visual->green_mask == 0x07E0
        && visual->blue_mask == 0x001F && sameOrder)
        return true;
    // Every RGB565 value once, in the screen's format.
    m_palette = rgb565Palette([&](Rgb c) {
        const std::uint32_t pixel
            = channel(c.r, visual->red_mask) | channel(c.g, visual->green_mask) | channel(c.b, visual->blue_mask);
        return sameOrder ? pixel : swapped(pixel, m_bytesPerPixel);
    });
    return true;
}

bool Frames::makeShared(int buffers, std::string* why)
{
    const std::size_t frameBytes = static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(m_height);
    m_memory = SharedMemory::make("vantaline-frames", frameBytes * static_cast<std::size_t>(buffers), why);
    if (!m_memory)
        return false;
    // XCB closes the descriptor it sends.
    const int sent = ::dup(m_memory->descriptor());
    m_segment = xcb_generate_id(m_connection);
    if (sent < 0 || !succeeded(m_connection, xcb_shm_attach_fd_checked(m_connection, m_segment, sent, 0), "ShmAttachFd", why)) {
        m_segment = 0;
        releaseShared();
        return false;
    }
    for (int i = 0; i < buffers; ++i) {
        Buffer buffer;
        buffer.pixels = m_memory->data() + frameBytes * static_cast<std::size_t>(i);
        buffer.stale = StretchTiles::everything();
        m_buffers.push_back(buffer);
    }
    return true;
}

void Frames::releaseShared()
{
    if (m_segment) {
        xcb_shm_detach(m_connection, m_segment);
        m_segment = 0;
    }
    m_memory.reset();
}

bool Frames::make(xcb_window_t window, int width, int height, std::string* why)
{
    release();
    m_window = window;
    m_width = width;
    m_height = height;
    if (width <= 0 || height <= 0 || !makeFormat(why)) {
        m_width = m_height = 0;
        return false;
    }
    m_gc = xcb_generate_id(m_connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(m_connection, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    // The best way the server offers, and the next where it refuses one.
    if (makePresented()) {
        m_way = Way::Present;
    } else if (m_extensions.shmFd && makeShared(1, nullptr)) {
        m_way = Way::ShmPut;
    } else {
        makePlain();
        m_way = Way::Put;
    }
    m_stretch.forget();
    m_unsent = {};
    m_exposedUnsent = {};
    m_onItsWay.forget();
    m_shown = nullptr;
    return true;
}

// Two MIT-SHM pixmaps for PresentPixmap, and the notices that say when
// each is the frames' again. False, with nothing of it left, where the
// server lacks a part or refuses one.
bool Frames::makePresented()
{
    if (!m_extensions.present || !m_extensions.shmFd || !m_extensions.shmPixmaps || !makeShared(2, nullptr))
        return false;
    const std::size_t frameBytes = static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(m_height);
    bool ready = true;
    for (std::size_t i = 0; i < m_buffers.size() && ready; ++i) {
        m_buffers[i].pixmap = xcb_generate_id(m_connection);
        ready = succeeded(m_connection,
                          xcb_shm_create_pixmap_checked(m_connection, m_buffers[i].pixmap, m_window,
                                                        static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height),
                                                        m_screen.root_depth, m_segment,
                                                        static_cast<uint32_t>(frameBytes * i)),
                          "ShmCreatePixmap");
        if (!ready)
            m_buffers[i].pixmap = 0;
    }
    if (ready)
        ready = selectNotices();
    if (!ready) {
        for (Buffer& buffer : m_buffers) {
            if (buffer.pixmap)
                xcb_free_pixmap(m_connection, buffer.pixmap);
        }
        m_buffers.clear();
        releaseShared();
        return false;
    }
    m_region = xcb_generate_id(m_connection);
    xcb_xfixes_create_region(m_connection, m_region, 0, nullptr);
    return true;
}

// Selects the window's notices of presents on the frames' own connection,
// opened the first time, or on the main one where that cannot be had. The
// selection is awaited: a present sent before the server has it would
// never be heard of as done, and would hold every later frame back.
bool Frames::selectNotices()
{
    if (!m_notices && !m_noticesApartFailed) {
        m_notices = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_notices)) {
            xcb_disconnect(m_notices);
            m_notices = nullptr;
            m_noticesApartFailed = true;
        }
    }
    xcb_connection_t* on = m_notices ? m_notices : m_connection;
    m_noticesId = xcb_generate_id(on);
    if (succeeded(on,
                  xcb_present_select_input_checked(on, m_noticesId, m_window,
                                                   XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY
                                                       | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY),
                  "PresentSelectInput")) {
        m_noticesSelectedOn = on;
        return true;
    }
    m_noticesId = 0;
    if (on == m_connection)
        return false;
    // A connection that does not know the window (another server behind
    // the same name, say) is no way to hear of its presents.
    xcb_disconnect(m_notices);
    m_notices = nullptr;
    m_noticesApartFailed = true;
    return selectNotices();
}

void Frames::makePlain()
{
    m_plain.assign(static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(m_height), 0);
    Buffer buffer;
    buffer.pixels = m_plain.data();
    buffer.stale = StretchTiles::everything();
    m_buffers.push_back(buffer);
}

void Frames::releaseNotices()
{
    if (!m_noticesId)
        return;
    if (!xcb_connection_has_error(m_noticesSelectedOn)) {
        xcb_present_select_input(m_noticesSelectedOn, m_noticesId, m_window, 0);
        xcb_flush(m_noticesSelectedOn);
    }
    m_noticesId = 0;
    m_noticesSelectedOn = nullptr;
}

void Frames::release()
{
    releaseNotices();
    for (Buffer& buffer : m_buffers) {
        if (buffer.pixmap)
            xcb_free_pixmap(m_connection, buffer.pixmap);
    }
    m_buffers.clear();
    releaseShared();
    m_plain.clear();
    m_plain.shrink_to_fit();
    if (m_region) {
        xcb_xfixes_destroy_region(m_connection, m_region);
        m_region = 0;
    }
    if (m_gc) {
        xcb_free_gc(m_connection, m_gc);
        m_gc = 0;
    }
    m_width = m_height = 0;
    m_shown = nullptr;
    m_onItsWay.forget();
}

bool Frames::frameMayGo()
{
    takeNotices();
    return !made() || m_onItsWay.free();
}

void Frames::present(const Surface16& frame)
{
    takeNotices();
    if (!made() || !m_onItsWay.free())
        return;
    const std::vector<std::uint32_t>* palette = m_palette.empty() ? nullptr : &m_palette;
    const StretchTiles changed = m_stretch.changedTiles(frame, m_width, m_height, m_bytesPerPixel, palette);
    for (Buffer& buffer : m_buffers)
        buffer.stale.unite(changed);
    m_unsent.unite(changed);
    if (m_unsent.empty() && m_exposedUnsent.empty())
        return;
    auto idle = std::find_if(m_buffers.begin(), m_buffers.end(), [](const Buffer& b) { return b.idle; });
    if (idle == m_buffers.end())
        return;
    Buffer& buffer = *idle;
    for (const StretchArea& area : m_stretch.areasOf(buffer.stale))
        m_stretch.copyArea(frame, buffer.pixels, m_width, m_height, m_pitch, m_bytesPerPixel, palette, area);
    buffer.stale.clear();
    const std::vector<StretchArea> areas = m_stretch.areasOf(m_unsent);
    m_unsent.clear();
    StretchArea area = m_exposedUnsent;
    m_exposedUnsent = {};
    for (const StretchArea& part : areas)
        area = area.united(part);

    switch (m_way) {
    case Way::Present: {
        // Only the parts that changed: the server copies nothing else.
        m_rectangles.clear();
        for (const StretchArea& part : areas)
            m_rectangles.push_back({ static_cast<int16_t>(part.left), static_cast<int16_t>(part.top),
                                     static_cast<uint16_t>(part.right - part.left),
                                     static_cast<uint16_t>(part.bottom - part.top) });
        xcb_xfixes_set_region(m_connection, m_region, static_cast<uint32_t>(m_rectangles.size()), m_rectangles.data());
        const std::uint32_t serial = m_onItsWay.send();
        buffer.idle = false;
        // Target 0 with no divisor: at the next vertical blank.
        xcb_present_pixmap(m_connection, m_window, buffer.pixmap, serial, XCB_NONE, m_region, 0, 0, XCB_NONE,
                           XCB_NONE, XCB_NONE, XCB_PRESENT_OPTION_NONE, 0, 0, 0, 0, nullptr);
        m_shown = &buffer;
        break;
    }
    case Way::ShmPut:
        // The server reads the shared memory later; the buffer is not
        // touched again before it says it has.
        m_onItsWay.send();
        xcb_shm_put_image(m_connection, m_window, m_gc, static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height),
                          static_cast<uint16_t>(area.left), static_cast<uint16_t>(area.top),
                          static_cast<uint16_t>(area.right - area.left), static_cast<uint16_t>(area.bottom - area.top),
                          static_cast<int16_t>(area.left), static_cast<int16_t>(area.top), m_screen.root_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 1, m_segment, 0);
        m_shown = &buffer;
        break;
    case Way::Put:
        putRows(area.top, area.bottom, buffer);
        m_shown = &buffer;
        break;
    }
}

// Whole rows of a buffer, in as many requests as the server's largest
// request needs.
void Frames::putRows(int top, int bottom, const Buffer& buffer)
{
    const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4
        - sizeof(xcb_put_image_request_t);
    const int perRequest = std::max(1, static_cast<int>(largest / static_cast<std::size_t>(m_pitch)));
    for (int row = top; row < bottom; row += perRequest) {
        const int rows = std::min(perRequest, bottom - row);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, static_cast<uint16_t>(m_width),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(row), 0, m_screen.root_depth,
                      static_cast<uint32_t>(rows * m_pitch), buffer.pixels + static_cast<std::ptrdiff_t>(row) * m_pitch);
    }
}

void Frames::exposed(int x, int y, int width, int height)
{
    if (!made() || !m_shown)
        return;
    switch (m_way) {
    case Way::Present:
        // The buffer last presented holds the whole of that frame.
        xcb_copy_area(m_connection, m_shown->pixmap, m_window, m_gc, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
        break;
    case Way::ShmPut:
    case Way::Put:
        // The one buffer may be ahead of the window; the rest goes with
        // the next frame.
        m_exposedUnsent = m_exposedUnsent.united({ x, y, x + width, y + height });
        // Only puts go this way: the one on its way, if any, is a put.
        if (m_onItsWay.free()) {
            putRows(std::max(0, y), std::min(m_height, y + height), *m_shown);
            m_exposedUnsent = {};
        }
        break;
    }
}

void Frames::remake()
{
    if (made()) {
        const xcb_window_t window = m_window;
        const int width = m_width;
        const int height = m_height;
        make(window, width, height, nullptr);
    }
}

void Frames::fallBackToPut()
{
    // The server refused what it said it offers: the frames go out with a
    // plain put from now on, starting whole.
    m_extensions.present = false;
    m_extensions.shmFd = false;
    remake();
    // Puts bring no notices: the frames' own connection would only be
    // read in vain at every tick.
    if (m_notices) {
        xcb_disconnect(m_notices);
        m_notices = nullptr;
    }
}

// Reads, without waiting, what the frames' own connection brought since
// the last frame.
void Frames::takeNotices()
{
    if (!m_notices)
        return;
    // The socket once; what that brought is then in XCB's queue.
    for (xcb_generic_event_t* event = xcb_poll_for_event(m_notices); event;
         event = xcb_poll_for_queued_event(m_notices)) {
        notice(*event);
        std::free(event);
    }
    if (!xcb_connection_has_error(m_notices))
        return;
    // A present sent now would never be heard of as done: the notices come
    // on the main connection from now on, and the frames start whole.
    const bool selectedThere = m_noticesSelectedOn == m_notices;
    xcb_disconnect(m_notices);
    m_notices = nullptr;
    m_noticesApartFailed = true;
    if (selectedThere) {
        m_noticesId = 0;
        m_noticesSelectedOn = nullptr;
        remake();
    }
}

// A notice of a present, from either connection; anything else is left.
void Frames::notice(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7F) != XCB_GE_GENERIC)
        return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (!m_extensions.presentOpcode || generic.extension != m_extensions.presentOpcode)
        return;
    if (generic.event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
        const auto& complete = reinterpret_cast<const xcb_present_complete_notify_event_t&>(event);
        if (complete.kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP && m_onItsWay.shown(complete.serial)) {
            // A pixmap copied (or passed over) is the server's no more,
            // whether or not its idle notice comes.
            if (m_shown && complete.mode != XCB_PRESENT_COMPLETE_MODE_FLIP) {
                for (Buffer& buffer : m_buffers) {
                    if (&buffer == m_shown)
                        buffer.idle = true;
                }
            }
        }
    } else if (generic.event_type == XCB_PRESENT_IDLE_NOTIFY) {
        const auto& idle = reinterpret_cast<const xcb_present_idle_notify_event_t&>(event);
        for (Buffer& buffer : m_buffers) {
            if (buffer.pixmap == idle.pixmap)
                buffer.idle = true;
        }
    }
}

bool Frames::handle(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == 0) {
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
        const bool ours = (m_extensions.presentOpcode && error.major_code == m_extensions.presentOpcode)
            || (shm && shm->present && error.major_code == shm->major_opcode);
        if (ours)
            fallBackToPut();
        return ours;
    }
    if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (!m_extensions.presentOpcode || generic.extension != m_extensions.presentOpcode)
            return false;
        notice(event);
        return true;
    }
    if (m_extensions.shmEvent && type == m_extensions.shmEvent + XCB_SHM_COMPLETION) {
        // A put's completion names no frame: it is the one on its way.
        m_onItsWay.shown();
        return true;
    }
    return false;
}

} // namespace platform::x11
