#include "platform/x11/X11.h"

#include "platform/app/Application.h"
#include "platform/app/Cursor.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/app/ToolkitModule.h"
#include "platform/x11/CrtcLayout.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/KeySyms.h"
#include "platform/display/MonitorLayout.h"
#include "platform/display/Screen.h"
#include "platform/x11/guardian/ScreenGuardian.h"
#include "platform/x11/DesktopRecord.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Grabs.h"
#include "platform/x11/Randr.h"
#include "platform/x11/Xcb.h"

#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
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

int millisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class X11Screen final : public Screen, public EventSource, public WatchedDescriptor {
public:
    ~X11Screen() override;

    void open(const std::string& caption, int width, int height, ScreenEvents& events) override;
    void show() override;
    void hide() override;
    EventSource& eventSource() override { return *this; }

    std::vector<DisplayMode> modes() override;
    bool enterFullScreen(const DisplayMode& mode) override;
    SurfaceStatus makeSurfaces(int width, int height) override;
    bool present(const Surface16& surface) override;
    bool restore() override;
    void releaseDisplay() override;

    bool dispatchPending() override;
    bool showError(const std::string& message) override;

    bool prepareWait(pollfd& entry, std::optional<int>& timeoutMs) override;
    void waited(short revents) override;

private:
    struct Cover {
        DesktopRect area;
        xcb_window_t window = 0;
    };

    void connect();
    void claimDisplay();
    void queryExtensions();
    void guardDesktop();
    void findSaverMonitor();
    void watchDesktop();
    void internAtoms();
    void makeWindow(const std::string& caption);
    void makeBlankCursor();
    void setCursorHidden(bool hidden);
    void place(const DesktopRect& area);
    void mapWindow();
    void followManagedWindow(int width, int height);
    void askForFullScreen();

    const RandrMode* listedMode(const DisplayMode& wanted) const;
    std::optional<ScreenConfig> changeMode(const RandrMode& mode, const DisplayMode& wanted, const ScreenConfig& current);

    void handle(const xcb_generic_event_t& event);
    void keyPressed(const xcb_key_press_event_t& key);
    void unmapped(const xcb_unmap_notify_event_t& unmap);
    void configured(const xcb_configure_notify_event_t& configure);
    void mapped(const xcb_map_notify_event_t& map);
    bool isOurs(xcb_window_t window) const;
    void followLayout();
    SaverLayout wantedLayout();
    xcb_window_t makeCover(const DesktopRect& area);
    void dropCovers();

    bool grabFirst();
    void takeGrabs(bool force = false);
    void restackNow();
    bool compositorRuns();
    bool compositorPaintsInStackingOrder();
    void giveBack();
    std::optional<std::pair<std::int16_t, std::int16_t>> pointerPosition();
    void lost();
    std::optional<int> ownTimeout() const;

    ScreenEvents* m_events = nullptr;
    xcb_connection_t* m_connection = nullptr;
    const xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    std::string m_display;
    xcb_key_symbols_t* m_keySymbols = nullptr;
    xcb_generic_event_t* m_kept = nullptr;
    bool m_lost = false;
    // Whether the X connection's socket may have something to read: at
    // first, and whenever the loop's wait saw it readable.
    bool m_socketMayHave = true;

    struct Atoms {
        xcb_atom_t protocols = 0, deleteWindow = 0, netWmName = 0, utf8 = 0, bypassCompositor = 0, state = 0,
                   fullScreen = 0, supportingWmCheck = 0, compositor = 0;
    } m_atoms;

    bool m_randr = false;
    std::uint8_t m_randrEvent = 0;
    FrameExtensions m_frameExtensions;
    std::unique_ptr<Frames> m_frames;

    xcb_window_t m_window = 0;
    // Under XWayland the compositor is the window manager, and the only one
    // that can place a window over an output: there the saver window is an
    // ordinary one that asks it for full screen. Elsewhere no window
    // manager handles it.
    bool m_managed = false;
    // Where the window is, and where it goes without a display.
    DesktopRect m_windowArea;
    DesktopRect m_ownArea;
    // Pointer positions count from here: the window's corner, except that
    // a change of the monitors' layout that moves the window leaves it
    // where it was. The pointer stays put on the desktop when xrandr
    // pushes the saver's monitor along, and that is no movement.
    DesktopPoint m_pointerOrigin;
    bool m_mapped = false;
    bool m_fullScreen = false;
    xcb_cursor_t m_blank = 0;
    bool m_cursorHidden = false;

    std::vector<Cover> m_covers;
    bool m_coversUp = false;
    bool m_layoutChanged = false;

    // Wanted while the window is shown.
    std::unique_ptr<Grabs> m_grabs;
    // They could not be had before the first change of mode: the run ends
    // before it begins.
    bool m_grabsGivenUp = false;
    bool m_boxOpen = false;

    bool m_restack = false;
    Clock::time_point m_lastRestack;

    // The desktop's configuration as it was before the saver's first
    // change, the one the saver set, and the saver's monitor.
    std::vector<randr::Id> m_outputOrder;
    std::optional<ScreenConfig> m_original;
    ScreenConfig m_set;
    bool m_changed = false;
    // Where the pointer was before the first change: a smaller mode pushes
    // it onto what is left of the monitors, and some window managers move
    // it again when the mode comes back.
    std::optional<std::pair<std::int16_t, std::int16_t>> m_pointerBefore;
    randr::Id m_crtc = 0;
    randr::Id m_output = 0;
    std::vector<RandrMode> m_modes;

    // Declared before the guardian, which holds a duplicate of it: the
    // claim goes last of all.
    DisplayClaim m_claim;
    ScreenGuardian m_guardian;
    std::unique_ptr<DesktopRecord> m_record;
    randr::ServerIdentity m_server;
};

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

std::vector<DisplayMode> X11Screen::modes()
{
    std::vector<DisplayMode> listed;
    if (m_crtc) {
        m_modes = outputModes(m_connection, *m_screen, m_output);
        for (const RandrMode& mode : m_modes)
            listed.push_back(mode.size);
    } else {
        // Without RandR the screen's one size is its one mode.
        listed.push_back({ m_screen->width_in_pixels, m_screen->height_in_pixels, 0 });
    }
    return listed;
}

bool X11Screen::enterFullScreen(const DisplayMode& wanted)
{
    // The grabs come before any change of mode: a saver that cannot have
    // every key and movement gives the screen back at once, and a mode
    // changed meanwhile would only make the monitor go through two changes
    // for nothing. Nothing else of the start runs after that.
    if (!grabFirst()) {
        m_grabsGivenUp = true;
        Application->HaltFailed(m_grabs->why());
    }
    // An end signal that ended the wait for the grabs ends the start too.
    haltIfEndSignalled();
    const std::string size = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    if (!m_crtc) {
        if (wanted.width != m_screen->width_in_pixels || wanted.height != m_screen->height_in_pixels) {
            reportCause("the mode " + size + " cannot be set: the display has no RandR 1.3");
            return false;
        }
        place({ 0, 0, wanted.width, wanted.height });
        m_fullScreen = true;
        mapWindow();
        return true;
    }
    const RandrMode* mode = listedMode(wanted);
    std::optional<ScreenConfig> current = readScreenConfig(m_connection, *m_screen);
    const CrtcConfig* crtc = current ? current->crtc(m_crtc) : nullptr;
    if (!mode || !crtc || crtc->mode == 0) {
        reportCause("the mode " + size + " cannot be set: " + (mode ? "the saver's monitor is gone" : "it is not listed"));
        return false;
    }
    if (crtc->mode != mode->id) {
        current = changeMode(*mode, wanted, *current);
        if (!current)
            return false;
        crtc = current->crtc(m_crtc);
    }
    place(crtcArea(*crtc));
    m_fullScreen = true;
    mapWindow();
    xcb_flush(m_connection);
    return true;
}

// The saver's monitor's mode of the wanted size, of its refresh rate if
// there is one, as listed by modes().
const RandrMode* X11Screen::listedMode(const DisplayMode& wanted) const
{
    const RandrMode* mode = nullptr;
    for (const RandrMode& listed : m_modes) {
        if (listed.size.sameSize(wanted) && (!mode || listed.size.refreshRate == wanted.refreshRate))
            mode = &listed;
    }
    return mode;
}

// Sets the saver's monitor to the mode, the desktop's configuration
// recorded first; the configuration then, or none (said why) if the mode
// did not take.
std::optional<ScreenConfig> X11Screen::changeMode(const RandrMode& mode, const DisplayMode& wanted,
                                                  const ScreenConfig& current)
{
    const std::string size = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    // The guardian must hold the desktop's configuration before the first
    // change; one that does not answer in time is left out. A saver told
    // to end meanwhile changes nothing at all.
    m_guardian.waitReady(1000, endSignalDescriptor());
    haltIfEndSignalled();
    if (!m_original) {
        m_original = current;
        m_pointerBefore = pointerPosition();
    }
    const ScreenConfig target = withMode(current, m_crtc, mode.id, static_cast<unsigned>(wanted.width),
                                         static_cast<unsigned>(wanted.height));
    // Recorded first, for when the saver and its guardian both die.
    if (!m_record) {
        m_record = std::make_unique<DesktopRecord>(m_display);
        m_server = readServerIdentity(m_connection, *m_screen).value_or(randr::ServerIdentity {});
    }
    m_record->write({ m_server, *m_original, target });
    m_changed = true;
    std::string why;
    const bool applied = applyPlan(m_connection, *m_screen, randr::planRestore(target, nullptr, current), &why);
    m_guardian.set();
    std::optional<ScreenConfig> now = readScreenConfig(m_connection, *m_screen);
    m_set = now ? *now : target;
    m_record->write({ m_server, *m_original, m_set });
    // Only the monitor's mode decides: a screen that keeps its size
    // (XWayland's, which cannot change it) still shows the mode.
    if (!now || !modeTook(*now, m_crtc, mode.id)) {
        reportCause("the mode " + size + (applied ? " did not take effect" : " cannot be set: " + why));
        return std::nullopt;
    }
    return now;
}

SurfaceStatus X11Screen::makeSurfaces(int width, int height)
{
    if (!m_fullScreen || m_lost)
        return SurfaceStatus::PrimaryFailed;
    if (width <= 0 || height <= 0)
        return SurfaceStatus::DrawingFailed;
    if (!m_frames)
        m_frames = std::make_unique<Frames>(m_connection, *m_screen, m_frameExtensions);
    std::string why;
    if (!m_frames->make(m_window, m_windowArea.width, m_windowArea.height, &why)) {
        reportCause(why);
        return SurfaceStatus::DrawingFailed;
    }
    return SurfaceStatus::Made;
}

bool X11Screen::present(const Surface16& surface)
{
    // Another mode or monitor under the window: the frames are remade at
    // its size.
    if (m_lost || !m_frames || !m_frames->made() || m_frames->width() != m_windowArea.width
        || m_frames->height() != m_windowArea.height)
        return false;
    // Whatever rose over the saver's windows is covered before the frame.
    if (m_restack)
        restackNow();
    m_frames->present(surface);
    return true;
}

bool X11Screen::restore()
{
    return makeSurfaces(m_windowArea.width, m_windowArea.height) == SurfaceStatus::Made;
}

void X11Screen::releaseDisplay()
{
    m_frames.reset();
    if (m_fullScreen) {
        m_fullScreen = false;
        giveBack();
        place(m_ownArea);
        xcb_flush(m_connection);
    }
    m_guardian.released();
}

void X11Screen::giveBack()
{
    if (!m_changed || !m_original)
        return;
    m_changed = false;
    std::string why;
    if (!m_lost && !putBack(m_connection, *m_screen, *m_original, &m_set, &why))
        reportCause("the desktop's mode cannot be put back: " + why);
    else if (!m_lost && m_pointerBefore) {
        xcb_warp_pointer(m_connection, XCB_NONE, m_screen->root, 0, 0, 0, 0, m_pointerBefore->first,
            m_pointerBefore->second);
        // Waits for the server to have moved it: once the saver is gone,
        // the server may serve another client first, which would find the
        // pointer still where the smaller mode had pushed it.
        reply<xcb_get_input_focus_reply_t>(m_connection, xcb_get_input_focus_reply, xcb_get_input_focus(m_connection));
    }
    if (m_record)
        m_record->remove();
}

std::optional<std::pair<std::int16_t, std::int16_t>> X11Screen::pointerPosition()
{
    Reply<xcb_query_pointer_reply_t> pointer
        = reply<xcb_query_pointer_reply_t>(m_connection, xcb_query_pointer_reply, xcb_query_pointer(m_connection, m_screen->root));
    if (!pointer || !pointer->same_screen)
        return std::nullopt;
    return std::pair { pointer->root_x, pointer->root_y };
}

// Takes the keyboard and the pointer for the window, shown black at its
// own size if it is not yet, trying again for their second while another
// client holds one. False once they are given up. An end signal that comes
// meanwhile stops the wait, and is left for whoever takes it.
bool X11Screen::grabFirst()
{
    if (m_lost || m_boxOpen)
        return true;
    if (!m_mapped) {
        place(m_ownArea);
        mapWindow();
    }
    m_grabs->want(m_window);
    m_grabs->setCursor(m_cursorHidden ? m_blank : xcb_cursor_t { 0 });
    for (;;) {
        switch (m_grabs->take(true)) {
        case Grabs::State::Had: return true;
        case Grabs::State::GivenUp: return false;
        case Grabs::State::Trying: break;
        }
        const std::optional<Grabs::Clock::time_point> next = m_grabs->nextTry();
        if (!next)
            return true;
        // Without the signals' descriptor (a negative one) poll only waits.
        pollfd signal { endSignalDescriptor(), POLLIN, 0 };
        // The signal that ends the wait is left for the loop.
        if (::poll(&signal, 1, millisecondsUntil(*next)) > 0)
            return true;
    }
}

void X11Screen::takeGrabs(bool force)
{
    if (m_boxOpen || !m_mapped || m_lost || m_grabs->take(force) != Grabs::State::GivenUp)
        return;
    // A saver that cannot have every key and movement could not be ended
    // by the user: it gives the screen back instead.
    Application->RunFailed(m_grabs->why());
}

bool X11Screen::isOurs(xcb_window_t window) const
{
    return window == m_window
        || std::any_of(m_covers.begin(), m_covers.end(), [&](const Cover& cover) { return cover.window == window; });
}

void X11Screen::restackNow()
{
    m_restack = false;
    m_lastRestack = Clock::now();
    if (m_boxOpen || !m_mapped || m_lost)
        return;
    auto tree = reply<xcb_query_tree_reply_t>(m_connection, xcb_query_tree_reply,
                                              xcb_query_tree(m_connection, m_screen->root));
    if (!tree)
        return;
    // The root's children come bottom first: the saver's windows must be
    // the last of them.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowestOurs = count;
    for (int i = 0; i < count; ++i) {
        if (isOurs(children[i])) {
            lowestOurs = i;
            break;
        }
    }
    // Only a window in view covers anything: unmapped ones above the
    // saver's (a toolkit's hidden helpers, say) are left where they are.
    std::vector<xcb_get_window_attributes_cookie_t> higher;
    for (int i = lowestOurs + 1; i < count; ++i) {
        if (!isOurs(children[i]))
            higher.push_back(xcb_get_window_attributes(m_connection, children[i]));
    }
    bool covered = lowestOurs < count;
    for (const xcb_get_window_attributes_cookie_t& cookie : higher) {
        auto attributes = reply<xcb_get_window_attributes_reply_t>(m_connection, xcb_get_window_attributes_reply, cookie);
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            covered = false;
    }
    if (covered)
        return;
    // A compositing manager paints the windows in an order of its own,
    // which need not follow a restack: mutter paints a window mapped while
    // the saver runs over a cover raised above it again, for as long as it
    // stays. A window mapped anew goes on top for every compositor, so
    // there the covers are mapped again. The saver's own window needs
    // none of it: a compositor shows it unredirected, over everything.
    // KWin's compositor, though, paints in the stacking order, and shows a
    // window mapped anew only some frames later: long enough, on a busy
    // machine, for what came over the cover to show meanwhile.
    const bool remap = compositorRuns() && !compositorPaintsInStackingOrder();
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const Cover& cover : m_covers) {
        xcb_configure_window(m_connection, cover.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (remap) {
            xcb_unmap_window(m_connection, cover.window);
            xcb_map_window(m_connection, cover.window);
        }
    }
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
}

SaverLayout X11Screen::wantedLayout()
{
    if (m_randr) {
        if (std::optional<ScreenConfig> config = readScreenConfig(m_connection, *m_screen))
            return saverLayout(*config, m_fullScreen ? m_crtc : 0, m_windowArea);
    }
    // Without RandR's monitors the desktop is one monitor, the saver's.
    auto geometry = reply<xcb_get_geometry_reply_t>(m_connection, xcb_get_geometry_reply,
                                                    xcb_get_geometry(m_connection, m_screen->root));
    if (!geometry)
        return { m_windowArea, {} };
    return { m_windowArea,
             coverAreas({ { 0, 0, geometry->width, geometry->height } }, { m_windowArea.x, m_windowArea.y }) };
}

void X11Screen::followLayout()
{
    m_layoutChanged = false;
    if (!m_coversUp || m_lost)
        return;
    // The window goes first: the covers were worked out for its new place.
    const SaverLayout layout = wantedLayout();
    if (layout.window != m_windowArea) {
        const DesktopPoint pointerOrigin = m_pointerOrigin;
        place(layout.window);
        m_pointerOrigin = pointerOrigin;
    }
    std::vector<DesktopRect> present;
    for (const Cover& cover : m_covers)
        present.push_back(cover.area);
    const CoverChanges changes = coverChanges(present, layout.covers);
    for (auto index = changes.remove.rbegin(); index != changes.remove.rend(); ++index) {
        xcb_destroy_window(m_connection, m_covers[*index].window);
        m_covers.erase(m_covers.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    for (const DesktopRect& area : changes.add) {
        if (const xcb_window_t cover = makeCover(area))
            m_covers.push_back({ area, cover });
    }
    if (!changes.add.empty())
        m_restack = true;
    xcb_flush(m_connection);
}

xcb_window_t X11Screen::makeCover(const DesktopRect& area)
{
    const xcb_window_t cover = xcb_generate_id(m_connection);
    const std::uint32_t values[] = { m_screen->black_pixel, 1,
                                     XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_POINTER_MOTION
                                         | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                     m_cursorHidden ? m_blank : xcb_cursor_t { 0 } };
    std::string why;
    if (!succeeded(m_connection,
                   xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, cover, m_screen->root,
                                             static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                                             static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), 0,
                                             XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                                             XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK
                                                 | XCB_CW_CURSOR,
                                             values),
                   "CreateWindow", &why)) {
        reportCause("a monitor cannot be covered: " + why);
        return 0;
    }
    // A class but no name: tools and tests that look for the saver's
    // windows by name find only the saver window itself.
    static const char windowClass[] = "vantaline\0Vantaline";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, cover, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    xcb_map_window(m_connection, cover);
    return cover;
}

void X11Screen::dropCovers()
{
    for (const Cover& cover : m_covers)
        xcb_destroy_window(m_connection, cover.window);
    m_covers.clear();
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

bool X11Screen::compositorRuns()
{
    if (!m_atoms.compositor)
        return false;
    auto owner = reply<xcb_get_selection_owner_reply_t>(m_connection, xcb_get_selection_owner_reply,
                                                        xcb_get_selection_owner(m_connection, m_atoms.compositor));
    return owner && owner->owner != XCB_NONE;
}

// Whether the window manager, which composites, is one known to paint in
// the stacking order: KWin, by the name on its check window.
bool X11Screen::compositorPaintsInStackingOrder()
{
    auto check = reply<xcb_get_property_reply_t>(m_connection, xcb_get_property_reply,
        xcb_get_property(m_connection, 0, m_screen->root, m_atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1));
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) != 4)
        return false;
    const xcb_window_t manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    auto name = reply<xcb_get_property_reply_t>(m_connection, xcb_get_property_reply,
        xcb_get_property(m_connection, 0, manager, m_atoms.netWmName, m_atoms.utf8, 0, 16));
    if (!name || name->format != 8)
        return false;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    return text == "KWin";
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

} // namespace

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
