#include "platform/x11/X11.h"

#include "platform/x11/X11Screen.h"

namespace platform::x11 {

namespace {

using std::chrono::milliseconds;

// A window that raises itself over the saver's at every chance would make
// restacking a busy loop; between ticks it is done at most this often.
constexpr milliseconds RestackPause(10);

const char* connectionError(int error)
{
    switch (error) {
    case XCB_CONN_ERROR: return "the connection failed";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the display's name cannot be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
    default: return "the server cannot be reached";
    }
}

// Whether the server is XWayland, as xisxwayland tells: its own extension,
// or outputs of its name.
bool onXWayland(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    static const char name[] = "XWAYLAND";
    auto extension = reply<xcb_query_extension_reply_t>(
        connection, xcb_query_extension_reply, xcb_query_extension(connection, sizeof name - 1, name));
    if (extension && extension->present)
        return true;
    auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current_reply,
        xcb_randr_get_screen_resources_current(connection, screen.root));
    if (!resources)
        return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp));
    bool found = false;
    for (const xcb_randr_get_output_info_cookie_t& cookie : cookies) {
        auto info = reply<xcb_randr_get_output_info_reply_t>(connection, xcb_randr_get_output_info_reply, cookie);
        if (info && xcb_randr_get_output_info_name_length(info.get()) >= static_cast<int>(sizeof name - 1)
            && std::memcmp(xcb_randr_get_output_info_name(info.get()), name, sizeof name - 1) == 0)
            found = true;
    }
    return found;
}

} // namespace

X11Screen::~X11Screen()
{
    if (Application)
        Application->removeWatched(this);
    setCursorSink({});
    if (!m_connection)
        return;
    if (m_grabs)
        m_grabs->drop();
    dropCovers();
    giveBack();
    m_frames.reset();
    if (m_window)
        xcb_destroy_window(m_connection, m_window);
    if (m_blank)
        xcb_free_cursor(m_connection, m_blank);
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
    std::free(m_kept);
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
}

void X11Screen::open(const std::string& caption, int width, int height, ScreenEvents& events)
{
    m_events = &events;
    connect();
    claimDisplay();
    queryExtensions();
    guardDesktop();
    internAtoms();
    findSaverMonitor();
    // At its own size, in the middle of its monitor: where it shows when
    // there is no display to take.
    m_ownArea = { m_windowArea.x + (m_windowArea.width - width) / 2, m_windowArea.y + (m_windowArea.height - height) / 2,
                  width, height };
    makeBlankCursor();
    makeWindow(caption);
    m_grabs = std::make_unique<Grabs>(m_connection);
    m_keySymbols = xcb_key_symbols_alloc(m_connection);
    watchDesktop();
    xcb_flush(m_connection);
    setCursorSink([this](bool visible) { setCursorHidden(!visible); });
}

void X11Screen::connect()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        throw Exception("The display cannot be opened: no display is available");
    m_display = display;
    m_connection = xcb_connect(nullptr, &m_screenNumber);
    if (const int error = xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        throw Exception(std::string("The display cannot be opened: ") + connectionError(error) + " (" + m_display + ")");
    }
    // The loop waits on the connection from now on, beside the end signals.
    Application->addWatched(this);
    m_screen = screenOf(m_connection, m_screenNumber);
    if (!m_screen)
        throw Exception(std::string("The display cannot be opened: ") + connectionError(XCB_CONN_CLOSED_INVALID_SCREEN));
}

// Puts back what a saver that died with its guardian left, then starts
// this saver's guardian.
void X11Screen::guardDesktop()
{
    if (!m_randr)
        return;
    // A saver that died with its guardian between this program's start
    // and the claim may have left its mode: what the desktop is now must be
    // the desktop's own before it is recorded as such.
    putBackLeftRecords(m_connection, m_screen, leftRecords(m_display));
    // Under X11 the saver changes the server's own modes, which stay as
    // they are if the saver dies; the guardian starts now and records the
    // desktop's configuration while the window is being made.
    if (std::optional<std::string> guardian = ScreenGuardian::program())
        m_guardian.start(*guardian, m_claim.descriptor());
}

// The monitor the saver takes, its output and where it lies; without
// RandR, the whole screen.
void X11Screen::findSaverMonitor()
{
    if (m_randr) {
        m_managed = onXWayland(m_connection, *m_screen);
        if (std::optional<ScreenConfig> config = readScreenConfig(m_connection, *m_screen, &m_outputOrder)) {
            if (const CrtcConfig* crtc = saverCrtc(*config, m_outputOrder)) {
                m_crtc = crtc->crtc;
                m_output = config->primary && std::count(crtc->outputs.begin(), crtc->outputs.end(), config->primary)
                    ? config->primary
                    : crtc->outputs.front();
                m_windowArea = crtcArea(*crtc);
            }
        }
    }
    if (!m_crtc)
        m_windowArea = { 0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels };
}

// The layout of monitors, and every window that comes, goes or is
// restacked on the desktop: the saver's windows stay on top.
void X11Screen::watchDesktop()
{
    if (m_randr) {
        xcb_randr_select_input(m_connection, m_screen->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                   | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_EVENT_MASK, &rootEvents);
}

// One saver a display: a second one, started while the first runs (or
// while the first one's guardian puts the desktop back), leaves at once.
// Otherwise it would take the first one's mode for the desktop's.
void X11Screen::claimDisplay()
{
    claimForSaver(m_claim, "x11." + displayKey(m_display), m_display);
}

void X11Screen::queryExtensions()
{
    // Every version question first, then the answers.
    xcb_prefetch_extension_data(m_connection, &xcb_randr_id);
    FrameExtensionsQuery frames(m_connection);
    m_randr = haveRandr(m_connection);
    if (m_randr)
        m_randrEvent = xcb_get_extension_data(m_connection, &xcb_randr_id)->first_event;
    m_frameExtensions = frames.answers();
}

void X11Screen::internAtoms()
{
    const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                            "_NET_WM_BYPASS_COMPOSITOR", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                            "_NET_SUPPORTING_WM_CHECK" };
    xcb_atom_t* atoms[] = { &m_atoms.protocols, &m_atoms.deleteWindow, &m_atoms.netWmName, &m_atoms.utf8,
                            &m_atoms.bypassCompositor, &m_atoms.state, &m_atoms.fullScreen,
                            &m_atoms.supportingWmCheck };
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    // A compositing manager owns the selection named for its screen.
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(m_screenNumber);
    const xcb_intern_atom_cookie_t compositorCookie =
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(compositor.size()), compositor.c_str());
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto answer = reply<xcb_intern_atom_reply_t>(m_connection, xcb_intern_atom_reply, cookies[i]);
        *atoms[i] = answer ? answer->atom : xcb_atom_t { XCB_ATOM_NONE };
    }
    auto answer = reply<xcb_intern_atom_reply_t>(m_connection, xcb_intern_atom_reply, compositorCookie);
    m_atoms.compositor = answer ? answer->atom : xcb_atom_t { XCB_ATOM_NONE };
}

void X11Screen::makeBlankCursor()
{
    // A cursor of one pixel that its own mask leaves out.
    const xcb_pixmap_t empty = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, 1, empty, m_screen->root, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    const std::uint32_t zero = 0;
    xcb_create_gc(m_connection, gc, empty, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t all { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(m_connection, empty, gc, 1, &all);
    xcb_free_gc(m_connection, gc);
    m_blank = xcb_generate_id(m_connection);
    xcb_create_cursor(m_connection, m_blank, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(m_connection, empty);
}

void X11Screen::makeWindow(const std::string& caption)
{
    m_window = xcb_generate_id(m_connection);
    // No window manager places, decorates, stacks or minimises it; its
    // input comes through the grabs.
    const std::uint32_t values[] = { m_screen->black_pixel, m_managed ? 0u : 1u,
                                     XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE
                                         | XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    std::string why;
    if (!succeeded(m_connection,
                   xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, m_window, m_screen->root,
                                             static_cast<int16_t>(m_ownArea.x), static_cast<int16_t>(m_ownArea.y),
                                             static_cast<uint16_t>(std::max(1, m_ownArea.width)),
                                             static_cast<uint16_t>(std::max(1, m_ownArea.height)), 0,
                                             XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                                             XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values),
                   "CreateWindow", &why)) {
        m_window = 0;
        throw Exception("The window cannot be made: " + why);
    }
    m_windowArea = m_ownArea;
    m_pointerOrigin = { m_ownArea.x, m_ownArea.y };
    // Named, so that tools (and the window manager's close request) find it.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(caption.size()), caption.data());
    if (m_atoms.netWmName && m_atoms.utf8) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms.netWmName, m_atoms.utf8, 8,
                            static_cast<uint32_t>(caption.size()), caption.data());
    }
    static const char windowClass[] = "vantaline\0Vantaline";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    if (m_atoms.protocols && m_atoms.deleteWindow) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms.protocols, XCB_ATOM_ATOM, 32, 1,
                            &m_atoms.deleteWindow);
    }
    // The compositor reads it when the window is mapped.
    if (m_managed && m_atoms.state && m_atoms.fullScreen) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms.state, XCB_ATOM_ATOM, 32, 1,
                            &m_atoms.fullScreen);
    }
    // A compositor may then show its frames straight, flipped.
    if (m_atoms.bypassCompositor) {
        const std::uint32_t bypass = 1;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms.bypassCompositor,
                            XCB_ATOM_CARDINAL, 32, 1, &bypass);
    }
}

void X11Screen::setCursorHidden(bool hidden)
{
    m_cursorHidden = hidden;
    if (!m_connection)
        return;
    const std::uint32_t cursor = hidden ? m_blank : xcb_cursor_t { 0 };
    if (m_window)
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_CURSOR, &cursor);
    for (const Cover& cover : m_covers)
        xcb_change_window_attributes(m_connection, cover.window, XCB_CW_CURSOR, &cursor);
    if (m_grabs)
        m_grabs->setCursor(cursor);
    xcb_flush(m_connection);
}

void X11Screen::place(const DesktopRect& area)
{
    // A compositor places its windows itself and says where
    // (followManagedWindow); this is only a wish, for which output.
    if (!m_managed || !m_mapped) {
        m_windowArea = area;
        m_pointerOrigin = { area.x, area.y };
    }
    const std::uint32_t geometry[] = { static_cast<std::uint32_t>(area.x), static_cast<std::uint32_t>(area.y),
                                       static_cast<std::uint32_t>(std::max(1, area.width)),
                                       static_cast<std::uint32_t>(std::max(1, area.height)) };
    xcb_configure_window(m_connection, m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
}

// Where the compositor has put the saver window: the frames follow its
// size, and pointer positions count from its corner.
void X11Screen::followManagedWindow(int width, int height)
{
    auto corner = reply<xcb_translate_coordinates_reply_t>(
        m_connection, xcb_translate_coordinates_reply, xcb_translate_coordinates(m_connection, m_window, m_screen->root, 0, 0));
    if (corner) {
        m_windowArea = { corner->dst_x, corner->dst_y, width, height };
        m_pointerOrigin = { corner->dst_x, corner->dst_y };
    }
}

void X11Screen::askForFullScreen()
{
    if (!m_atoms.state || !m_atoms.fullScreen)
        return;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_window;
    message.type = m_atoms.state;
    message.data.data32[0] = 1; // _NET_WM_STATE_ADD
    message.data.data32[1] = m_atoms.fullScreen;
    message.data.data32[3] = 1; // from an application
    xcb_send_event(m_connection, 0, m_screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void X11Screen::mapWindow()
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (!m_mapped)
        xcb_map_window(m_connection, m_window);
    m_mapped = true;
}

void X11Screen::show()
{
    if (m_grabsGivenUp)
        return;
    if (!m_fullScreen)
        place(m_ownArea);
    mapWindow();
    m_coversUp = true;
    followLayout();
    m_grabs->want(m_window);
    m_grabs->setCursor(m_cursorHidden ? m_blank : xcb_cursor_t { 0 });
    takeGrabs(true);
    m_restack = true;
    xcb_flush(m_connection);
}

void X11Screen::hide()
{
    m_grabs->drop();
    m_coversUp = false;
    dropCovers();
    if (m_mapped) {
        xcb_unmap_window(m_connection, m_window);
        m_mapped = false;
    }
    // The user has the desktop back at once; the rest is released when
    // the window is destroyed.
    giveBack();
    xcb_flush(m_connection);
}

void X11Screen::lost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_changed = false; // nothing can be put back over a lost connection
    Application->RunFailed("the connection to the display was lost");
}

bool X11Screen::dispatchPending()
{
    bool any = false;
    // The socket is read once, if the wait found it readable; what that
    // brought, and what came with replies, is then taken from XCB's queue.
    for (;;) {
        xcb_generic_event_t* event = m_kept;
        if (!event) {
            event = m_socketMayHave ? xcb_poll_for_event(m_connection) : xcb_poll_for_queued_event(m_connection);
            m_socketMayHave = false;
        }
        m_kept = nullptr;
        if (!event)
            break;
        any = true;
        handle(*event);
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        lost();
        return true;
    }
    if (m_layoutChanged)
        followLayout();
    if (m_restack && Clock::now() - m_lastRestack >= RestackPause)
        restackNow();
    takeGrabs();
    xcb_flush(m_connection);
    return any;
}

std::optional<int> X11Screen::ownTimeout() const
{
    std::optional<int> soonest;
    auto consider = [&](Clock::time_point when) {
        const int left = millisecondsUntil(when);
        if (!soonest || left < *soonest)
            soonest = left;
    };
    if (m_restack)
        consider(m_lastRestack + RestackPause);
    if (const std::optional<Clock::time_point> next = m_grabs ? m_grabs->nextTry() : std::nullopt)
        consider(*next);
    return soonest;
}

bool X11Screen::prepareWait(pollfd& entry, std::optional<int>& timeoutMs)
{
    xcb_flush(m_connection);
    if (m_kept)
        return false;
    // Replies awaited meanwhile may have brought events along, which are
    // queued inside XCB and would not wake poll().
    if ((m_kept = xcb_poll_for_queued_event(m_connection)))
        return false;
    if (const std::optional<int> own = ownTimeout(); own && (!timeoutMs || *own < *timeoutMs))
        timeoutMs = own;
    entry = { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    return true;
}

void X11Screen::waited(short revents)
{
    if (revents)
        m_socketMayHave = true;
}

void X11Screen::handle(const xcb_generic_event_t& event)
{
    if (m_frames && m_frames->handle(event))
        return;
    const std::uint8_t type = event.response_type & 0x7F;
    if (m_randrEvent && (type == m_randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrEvent + XCB_RANDR_NOTIFY)) {
        m_layoutChanged = true;
        return;
    }
    switch (type) {
    case XCB_KEY_PRESS:
        keyPressed(reinterpret_cast<const xcb_key_press_event_t&>(event));
        break;
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        const DesktopPoint at = toSaverCoordinates({ motion.root_x, motion.root_y }, m_pointerOrigin);
        Application->dispatch([&] { m_events->screenMouseMoved(at.x, at.y); });
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.type == m_atoms.protocols && message.format == 32 && message.data.data32[0] == m_atoms.deleteWindow)
            Application->dispatch([this] { m_events->screenCloseRequested(); });
        break;
    }
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        if (expose.window == m_window && m_frames)
            m_frames->exposed(expose.x, expose.y, expose.width, expose.height);
        break;
    }
    case XCB_UNMAP_NOTIFY:
        unmapped(reinterpret_cast<const xcb_unmap_notify_event_t&>(event));
        break;
    case XCB_CONFIGURE_NOTIFY:
        configured(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
        break;
    case XCB_MAP_NOTIFY:
        mapped(reinterpret_cast<const xcb_map_notify_event_t&>(event));
        break;
    case XCB_CIRCULATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        // Something on the desktop moved in the stacking order: the saver's
        // windows may no longer be on top.
        if (m_coversUp)
            m_restack = true;
        break;
    case XCB_MAPPING_NOTIFY:
        if (m_keySymbols)
            xcb_refresh_keyboard_mapping(m_keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(
                                                           const_cast<xcb_generic_event_t*>(&event)));
        break;
    default:
        break;
    }
}

void X11Screen::keyPressed(const xcb_key_press_event_t& key)
{
    const VirtualKey virtualKey = m_keySymbols
        ? virtualKeyFromKeySym(xcb_key_symbols_get_keysym(m_keySymbols, key.detail, 0))
        : VK_UNKNOWN;
    Application->dispatch([&] { m_events->screenKeyDown(virtualKey); });
}

// Another client unmapped one of the saver's windows: it comes back, and
// the grabs, which went with the saver window, too.
void X11Screen::unmapped(const xcb_unmap_notify_event_t& unmap)
{
    if (unmap.event == unmap.window && isOurs(unmap.window) && m_coversUp && !m_boxOpen) {
        xcb_map_window(m_connection, unmap.window);
        if (unmap.window == m_window)
            m_grabs->forget();
        m_restack = true;
    }
}

void X11Screen::configured(const xcb_configure_notify_event_t& configure)
{
    if (m_managed && configure.event == m_window && configure.window == m_window)
        followManagedWindow(configure.width, configure.height);
    if (m_coversUp)
        m_restack = true;
}

void X11Screen::mapped(const xcb_map_notify_event_t& map)
{
    // The state set before the map is read by a compositor that has seen
    // the property change; one busy enough to see the map first writes its
    // own state over it. The request that is always heard is the one to
    // the root window once mapped.
    if (m_managed && map.event == m_window && map.window == m_window)
        askForFullScreen();
    if (m_coversUp)
        m_restack = true;
}

bool X11Screen::showError(const std::string& message)
{
    // The box needs the keyboard and the pointer, and must stay on top
    // while it is open: the grabs are let go and nothing is restacked
    // until it closes.
    m_boxOpen = true;
    m_grabs->pause();
    const ErrorBoxEnd end = showErrorBox(message, endSignalDescriptor());
    m_boxOpen = false;
    // The signal that closed the box, if one did, is left for the loop.
    m_grabs->again();
    takeGrabs(true);
    m_restack = true;
    xcb_flush(m_connection);
    return end != ErrorBoxEnd::Unavailable;
}

std::unique_ptr<Screen> makeScreen()
{
    return std::make_unique<X11Screen>();
}

bool serverAnswers(std::string* why)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        *why = "no display is available";
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error)
        *why = std::string(connectionError(error)) + " (" + display + ")";
    return !error;
}

void recoverDesktop()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    std::vector<LeftRecord> records = leftRecords(display);
    if (records.empty())
        return;
    int number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    const xcb_screen_t* screen = xcb_connection_has_error(connection) ? nullptr : screenOf(connection, number);
    // Without the server there is nothing left to put back: a server
    // started anew has its own configuration.
    putBackLeftRecords(connection, screen, std::move(records));
    xcb_disconnect(connection);
}

} // namespace platform::x11
