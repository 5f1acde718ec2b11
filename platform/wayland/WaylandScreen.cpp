#include "platform/wayland/Wayland.h"

#include "platform/app/Application.h"
#include "platform/app/Cursor.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/app/ToolkitModule.h"
#include "platform/display/KeySyms.h"
#include "platform/wayland/OutputLayout.h"
#include "platform/display/Screen.h"
#include "platform/gfx/Palette.h"
#include "platform/gfx/Stretch.h"
#include "platform/wayland/KeyboardMap.h"
#include "platform/wayland/RoundTrip.h"
#include "platform/wayland/ShmBuffer.h"

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>
#include <vector>

namespace platform {

namespace {

using wayland::Answer;
using wayland::FirstAnswerMs;
using wayland::KeyboardMap;
using wayland::roundTrip;
using wayland::ShmBuffer;

class WaylandScreen;

// How long the compositor may take to answer a new window (its first
// configure, the output it put it on) before the saver goes on without.
// Far more than any compositor takes unless the machine is very busy.
constexpr int AnswerWaitMs = 5000;

// The buffers a frame may be drawn into: two alternate while the compositor
// releases each in time, a third covers one it holds on to.
constexpr std::size_t MostFrameBuffers = 3;

// An output as the compositor describes it. A description arrives in parts
// and holds from the done event that ends it.
struct Output {
    WaylandScreen* screen = nullptr;
    std::uint32_t name = 0;
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    std::int32_t modeWidth = 0;
    std::int32_t modeHeight = 0;
    std::int32_t refreshMilliHz = 0;
    std::int32_t scale = 1;
    std::int32_t logicalX = 0;
    std::int32_t logicalY = 0;
    std::int32_t logicalWidth = 0;
    std::int32_t logicalHeight = 0;
    bool haveLogical = false;
    bool described = false;
    bool xdgDescribed = false;

    bool ready() const { return described && (!xdgOutput || xdgDescribed) && pixelWidth() > 0 && pixelHeight() > 0; }

    // The output's pixels, turned as the output is turned.
    bool turned() const { return transform % 2 == 1; } // 90 and 270, flipped or not
    int pixelWidth() const { return turned() ? modeHeight : modeWidth; }
    int pixelHeight() const { return turned() ? modeWidth : modeHeight; }

    // Where the output lies in the compositor's logical space. Without
    // xdg-output, the core protocol's position and the pixels at the
    // output's scale.
    LogicalRect logical() const
    {
        if (haveLogical && logicalWidth > 0 && logicalHeight > 0)
            return { double(logicalX), double(logicalY), double(logicalWidth), double(logicalHeight) };
        const int by = scale > 0 ? scale : 1;
        return { double(x), double(y), double(pixelWidth() / by), double(pixelHeight() / by) };
    }
};

struct Seat;

// The compositor's own shortcuts held back for one window and one seat:
// while the window has that seat's keyboard focus, every key of the seat
// reaches it, those the compositor binds included.
struct ShortcutsInhibit {
    Seat* seat = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
};

// One full-screen toplevel: the picture's, or a black cover of another
// output.
struct Window {
    WaylandScreen* screen = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    // The output it was asked to fill; null where the compositor chose.
    Output* target = nullptr;
    bool fullScreenAsked = false;
    std::vector<Output*> entered;

    // The configure being received, then the one acknowledged.
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool pendingFullScreen = false;
    bool pendingActivated = false;
    bool configured = false;
    bool fullScreen = false;
    bool activated = false;
    // The size it is shown at, in logical pixels; the buffers are scaled
    // to it.
    int width = 0;
    int height = 0;
    bool mapped = false;
    // Showing the saver's frames rather than black.
    bool showsFrames = false;
    // Replaced by a new window, it goes once that one is shown.
    bool retiring = false;
    // One for each seat, where the compositor offers to hold shortcuts.
    std::vector<ShortcutsInhibit> inhibits;
};

struct Seat {
    WaylandScreen* screen = nullptr;
    std::uint32_t name = 0;
    std::uint32_t version = 0;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::unique_ptr<KeyboardMap> keys;
    Window* pointerOver = nullptr;
    std::uint32_t pointerSerial = 0;
};

// A frame buffer, and the stretch that last filled it: each buffer redoes
// only what changed since the frame it holds.
struct FrameBuffer {
    std::unique_ptr<ShmBuffer> buffer;
    NearestStretch stretch;
};

// What the program is told, in the order it happened.
struct Happened {
    enum Kind { Key, Motion, Close, Activation } kind;
    VirtualKey key = VK_UNKNOWN;
    int x = 0;
    int y = 0;
    bool active = false;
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

int millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class WaylandScreen final : public Screen, public EventSource {
public:
    explicit WaylandScreen(wl_display* display)
        : m_display(display)
    {
    }
    ~WaylandScreen() override;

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
    void waitForEvents(std::optional<int> timeoutMs) override;
    bool showError(const std::string& message) override;

    // What the listeners report.
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void globalRemoved(std::uint32_t name);
    void windowConfigured(Window& window);
    void closeRequested() { m_happened.push_back({ Happened::Close }); }
    void seatCapabilities(Seat& seat, std::uint32_t capabilities);
    void pointerEntered(Seat& seat, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void pointerLeft(Seat& seat);
    void pointerMoved(Seat& seat, wl_fixed_t x, wl_fixed_t y);
    void keyPressed(Seat& seat, std::uint32_t key);

private:
    void addOutput(std::uint32_t name, std::uint32_t version);
    void describeLogically(Output& output);
    void removeOutput(Output& output);
    void addSeat(std::uint32_t name, std::uint32_t version);
    void removeSeat(Seat& seat);
    std::string missingGlobals() const;
    void claimDisplay();

    Window* makeWindow(Output* target, bool fullScreen);
    void destroyWindow(Window* window);
    void inhibitShortcuts(Window& window, Seat& seat);
    void releaseShortcuts(Window& window, const Seat* seat);
    void destroyCovers();
    Output* outputOf(const Window& window) const;
    void attachBlack(Window& window);
    void mapPicture();
    void settle();
    void renewWindows();
    void updateActivation();
    void hideCursor(Seat& seat);
    SaverSpace saverSpace() const;

    void flush();
    void readWithoutWaiting();
    void connectionLost();
    template <class Done>
    bool waitFor(Done done, int timeoutMs);
    void preparePalette();
    FrameBuffer* freeFrameBuffer();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    std::uint32_t m_compositorVersion = 0;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    zxdg_output_manager_v1* m_outputManager = nullptr;
    // Optional: where the compositor lacks it (or ignores it), keys that it
    // binds never reach the saver.
    zwp_keyboard_shortcuts_inhibit_manager_v1* m_shortcutsInhibitManager = nullptr;
    // The compositor is GNOME's (mutter, the only one with gtk_shell1).
    bool m_gnome = false;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<std::unique_ptr<Seat>> m_seats;
    std::vector<std::unique_ptr<Window>> m_windows;
    // Every window is a black cover but this one.
    Window* m_picture = nullptr;
    // The output the compositor put the picture's window on.
    Output* m_pictureOutput = nullptr;
    // An output went: the windows are made anew.
    bool m_renew = false;
    // The compositor may have shown its own cursor again.
    bool m_cursorStale = false;

    ScreenEvents* m_events = nullptr;
    std::string m_caption;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    // Why no window can be shown, if none can.
    std::string m_missing;
    bool m_visible = false;
    bool m_cursorVisible = true;
    bool m_everActivated = false;
    bool m_active = true;

    // The display, from the mode taken to its release.
    bool m_taken = false;
    int m_modeWidth = 0;
    int m_modeHeight = 0;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    // The saver's coordinates, fixed from the first frame's output on, so
    // that the picture moving to another output is no movement of the
    // pointer.
    std::optional<SaverSpace> m_space;
    std::unique_ptr<ShmBuffer> m_black;
    std::vector<FrameBuffer> m_frames;
    std::vector<std::uint32_t> m_palette;
    // The drawing surface of the frame shown last, to tell the compositor
    // what changed.
    Surface16 m_shown;
    bool m_haveShown = false;
    // The frame callback of the frame committed last, until the compositor
    // has shown that frame.
    wl_callback* m_frameCallback = nullptr;

    std::deque<Happened> m_happened;
    bool m_lost = false;
    bool m_flushBlocked = false;
    DisplayClaim m_claim;
};

// Listeners. libwayland calls a listener for every event of the version
// bound, so each lists them all, even those that matter nothing here.

const wl_registry_listener RegistryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<WaylandScreen*>(data)->global(name, interface, version);
    },
    .global_remove = [](void* data, wl_registry*, std::uint32_t name) {
        static_cast<WaylandScreen*>(data)->globalRemoved(name);
    },
};

const xdg_wm_base_listener WmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_callback_listener FrameListener = {
    .done = [](void* data, wl_callback* callback, std::uint32_t) {
        auto* slot = static_cast<wl_callback**>(data);
        if (*slot == callback)
            *slot = nullptr;
        wl_callback_destroy(callback);
    },
};

Output* describedOutput(wl_output* output)
{
    return output ? static_cast<Output*>(wl_output_get_user_data(output)) : nullptr;
}

const wl_output_listener OutputListener = {
    .geometry = [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t transform) {
        auto* output = static_cast<Output*>(data);
        output->x = x;
        output->y = y;
        output->transform = transform;
        // The first version has no done event: each part stands alone.
        if (output->version < WL_OUTPUT_DONE_SINCE_VERSION)
            output->described = true;
    },
    .mode = [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t refresh) {
        auto* output = static_cast<Output*>(data);
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        output->modeWidth = width;
        output->modeHeight = height;
        output->refreshMilliHz = refresh;
    },
    .done = [](void* data, wl_output*) {
        auto* output = static_cast<Output*>(data);
        output->described = true;
    },
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = factor; },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener XdgOutputListener = {
    .logical_position = [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* output = static_cast<Output*>(data);
        output->logicalX = x;
        output->logicalY = y;
        output->haveLogical = true;
    },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto* output = static_cast<Output*>(data);
        output->logicalWidth = width;
        output->logicalHeight = height;
        output->haveLogical = true;
    },
    .done = [](void* data, zxdg_output_v1*) {
        auto* output = static_cast<Output*>(data);
        output->xdgDescribed = true;
    },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

const wl_surface_listener SurfaceListener = {
    .enter = [](void* data, wl_surface*, wl_output* output) {
        auto* window = static_cast<Window*>(data);
        Output* described = describedOutput(output);
        if (described && std::find(window->entered.begin(), window->entered.end(), described) == window->entered.end())
            window->entered.push_back(described);
    },
    .leave = [](void* data, wl_surface*, wl_output* output) {
        std::erase(static_cast<Window*>(data)->entered, describedOutput(output));
    },
};

const xdg_surface_listener XdgSurfaceListener = {
    .configure = [](void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* window = static_cast<Window*>(data);
        xdg_surface_ack_configure(surface, serial);
        window->screen->windowConfigured(*window);
    },
};

const xdg_toplevel_listener ToplevelListener = {
    .configure = [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
        auto* window = static_cast<Window*>(data);
        window->pendingWidth = width;
        window->pendingHeight = height;
        window->pendingFullScreen = false;
        window->pendingActivated = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
            if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN)
                window->pendingFullScreen = true;
            else if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED)
                window->pendingActivated = true;
        }
    },
    .close = [](void* data, xdg_toplevel*) { static_cast<Window*>(data)->screen->closeRequested(); },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_seat_listener SeatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) {
        auto* seat = static_cast<Seat*>(data);
        seat->screen->seatCapabilities(*seat, capabilities);
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener PointerListener = {
    .enter = [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* seat = static_cast<Seat*>(data);
        seat->screen->pointerEntered(*seat, serial, surface, x, y);
    },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* seat = static_cast<Seat*>(data);
        seat->screen->pointerLeft(*seat);
    },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* seat = static_cast<Seat*>(data);
        seat->screen->pointerMoved(*seat, x, y);
    },
    // Buttons and the wheel do not end the saver.
    .button = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_keyboard_listener KeyboardListener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        auto* seat = static_cast<Seat*>(data);
        seat->keys->setKeymap(format, fd, size);
    },
    // Keys already down when the focus comes are not pressed now.
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        auto* seat = static_cast<Seat*>(data);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
            seat->screen->keyPressed(*seat, key);
    },
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                    std::uint32_t locked, std::uint32_t group) {
        static_cast<Seat*>(data)->keys->setModifiers(depressed, latched, locked, group);
    },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The versions bound: what the listeners above were written for, or the
// compositor's own if older.
std::uint32_t bound(std::uint32_t offered, std::uint32_t known)
{
    return std::min(offered, known);
}

// libwayland's own reports (a protocol error, say) go to standard error like
// the program's.
void printLog(const char* format, va_list arguments)
{
    std::fputs("vantaline: ", stderr);
    std::vfprintf(stderr, format, arguments);
}

void quietLog(const char*, va_list) { }

WaylandScreen::~WaylandScreen()
{
    setCursorSink({});
    while (!m_windows.empty())
        destroyWindow(m_windows.back().get());
    m_frames.clear();
    m_black.reset();
    while (!m_seats.empty())
        removeSeat(*m_seats.back());
    while (!m_outputs.empty())
        removeOutput(*m_outputs.back());
    if (m_shortcutsInhibitManager)
        zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(m_shortcutsInhibitManager);
    if (m_outputManager)
        zxdg_output_manager_v1_destroy(m_outputManager);
    if (m_viewporter)
        wp_viewporter_destroy(m_viewporter);
    if (m_wmBase)
        xdg_wm_base_destroy(m_wmBase);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (!m_lost)
        wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandScreen::open(const std::string& caption, int width, int height, ScreenEvents& events)
{
    m_events = &events;
    m_caption = caption;
    m_clientWidth = width;
    m_clientHeight = height;
    claimDisplay();
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    // The globals, then what they describe at once: the outputs, the seats'
    // devices, the outputs' places in the layout.
    for (int round = 0; round < 2; ++round) {
        const Answer answer = roundTrip(m_display, AnswerWaitMs);
        haltIfEndSignalled();
        if (answer != Answer::Given) {
            const int error = wl_display_get_error(m_display);
            throw Exception(std::string("The display cannot be opened: the Wayland compositor does not answer")
                            + (error ? std::string(": ") + std::strerror(error) : std::string()));
        }
    }
    m_missing = missingGlobals();
    // End signals wait, held, until the loop takes them from here.
    endSignalDescriptor();
    setCursorSink([this](bool visible) {
        m_cursorVisible = visible;
        if (!visible) {
            for (auto& seat : m_seats)
                hideCursor(*seat);
        }
        flush();
    });
}

// One saver a display: a second one, started while the first runs, leaves
// at once, touching nothing.
void WaylandScreen::claimDisplay()
{
    const char* named = std::getenv("WAYLAND_DISPLAY");
    std::string socket = named && *named ? named : "wayland-0";
    const std::string name = socket;
    std::replace(socket.begin(), socket.end(), '/', '_');
    claimForSaver(m_claim, "wayland." + socket, name);
}

std::string WaylandScreen::missingGlobals() const
{
    std::string missing;
    auto need = [&](const void* global, const char* name) {
        if (!global)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    need(m_compositor, "wl_compositor");
    need(m_shm, "wl_shm");
    need(m_wmBase, "xdg_wm_base (xdg-shell)");
    need(m_viewporter, "wp_viewporter (viewporter)");
    if (missing.empty())
        return {};
    return "The display cannot be opened: the Wayland compositor does not offer " + missing
        + ", which the saver needs to cover the screen";
}

void WaylandScreen::global(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const std::string kind = interface;
    if (kind == wl_compositor_interface.name && !m_compositor) {
        m_compositorVersion = bound(version, 4);
        m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(m_registry, name, &wl_compositor_interface, m_compositorVersion));
    } else if (kind == wl_shm_interface.name && !m_shm) {
        m_shm = static_cast<wl_shm*>(wl_registry_bind(m_registry, name, &wl_shm_interface, 1));
    } else if (kind == xdg_wm_base_interface.name && !m_wmBase) {
        m_wmBase = static_cast<xdg_wm_base*>(
            wl_registry_bind(m_registry, name, &xdg_wm_base_interface, bound(version, xdg_wm_base_interface.version)));
        xdg_wm_base_add_listener(m_wmBase, &WmBaseListener, this);
    } else if (kind == wp_viewporter_interface.name && !m_viewporter) {
        m_viewporter = static_cast<wp_viewporter*>(wl_registry_bind(m_registry, name, &wp_viewporter_interface, 1));
    } else if (kind == zxdg_output_manager_v1_interface.name && !m_outputManager) {
        // The second version still ends each description with its own done.
        m_outputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(m_registry, name, &zxdg_output_manager_v1_interface, bound(version, 2)));
        for (auto& output : m_outputs)
            describeLogically(*output);
    } else if (kind == zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name && !m_shortcutsInhibitManager) {
        m_shortcutsInhibitManager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
            wl_registry_bind(m_registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
        for (auto& window : m_windows) {
            for (auto& seat : m_seats)
                inhibitShortcuts(*window, *seat);
        }
    } else if (kind == "gtk_shell1") {
        m_gnome = true;
    } else if (kind == wl_output_interface.name) {
        addOutput(name, bound(version, 4));
    } else if (kind == wl_seat_interface.name) {
        addSeat(name, bound(version, 5));
    }
}

void WaylandScreen::globalRemoved(std::uint32_t name)
{
    for (auto& output : m_outputs) {
        if (output->name == name) {
            removeOutput(*output);
            return;
        }
    }
    for (auto& seat : m_seats) {
        if (seat->name == name) {
            removeSeat(*seat);
            return;
        }
    }
}

void WaylandScreen::addOutput(std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->screen = this;
    output->name = name;
    output->version = version;
    output->output = static_cast<wl_output*>(wl_registry_bind(m_registry, name, &wl_output_interface, version));
    wl_output_add_listener(output->output, &OutputListener, output.get());
    describeLogically(*output);
    m_outputs.push_back(std::move(output));
    m_cursorStale = true;
}

void WaylandScreen::describeLogically(Output& output)
{
    if (!m_outputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_outputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &XdgOutputListener, &output);
}

// When an output goes, the compositor moves what it showed to the outputs
// left, and may show that instead of what they showed (sway shows the
// focused workspace of the output gone): the windows are made anew, each
// on what its output shows now, the picture's on another output if its own
// went. The old ones go once the new ones are up.
void WaylandScreen::removeOutput(Output& output)
{
    std::vector<Window*> gone;
    for (auto& window : m_windows) {
        std::erase(window->entered, &output);
        if (window->target == &output) {
            window->target = nullptr;
            window->retiring = true;
            if (window.get() != m_picture)
                gone.push_back(window.get());
        }
    }
    for (Window* window : gone)
        destroyWindow(window);
    if (m_pictureOutput == &output)
        m_pictureOutput = nullptr;
    m_renew = true;
    m_cursorStale = true;
    if (output.xdgOutput)
        zxdg_output_v1_destroy(output.xdgOutput);
    if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
    std::erase_if(m_outputs, [&](const auto& held) { return held.get() == &output; });
}

void WaylandScreen::addSeat(std::uint32_t name, std::uint32_t version)
{
    auto seat = std::make_unique<Seat>();
    seat->screen = this;
    seat->name = name;
    seat->version = version;
    seat->seat = static_cast<wl_seat*>(wl_registry_bind(m_registry, name, &wl_seat_interface, version));
    wl_seat_add_listener(seat->seat, &SeatListener, seat.get());
    for (auto& window : m_windows)
        inhibitShortcuts(*window, *seat);
    m_seats.push_back(std::move(seat));
}

void WaylandScreen::removeSeat(Seat& seat)
{
    for (auto& window : m_windows)
        releaseShortcuts(*window, &seat);
    seatCapabilities(seat, 0);
    if (seat.version >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat.seat);
    else
        wl_seat_destroy(seat.seat);
    std::erase_if(m_seats, [&](const auto& held) { return held.get() == &seat; });
}

// A seat may have no keyboard or pointer at all, and gain or lose them at
// any time (a virtual device, say): the saver takes whichever there are.
void WaylandScreen::seatCapabilities(Seat& seat, std::uint32_t capabilities)
{
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !seat.keyboard) {
        seat.keys = std::make_unique<KeyboardMap>();
        seat.keyboard = wl_seat_get_keyboard(seat.seat);
        wl_keyboard_add_listener(seat.keyboard, &KeyboardListener, &seat);
    } else if (!keyboard && seat.keyboard) {
        if (seat.version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(seat.keyboard);
        else
            wl_keyboard_destroy(seat.keyboard);
        seat.keyboard = nullptr;
        seat.keys.reset();
    }
    if (pointer && !seat.pointer) {
        seat.pointer = wl_seat_get_pointer(seat.seat);
        wl_pointer_add_listener(seat.pointer, &PointerListener, &seat);
    } else if (!pointer && seat.pointer) {
        if (seat.version >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(seat.pointer);
        else
            wl_pointer_destroy(seat.pointer);
        seat.pointer = nullptr;
        seat.pointerOver = nullptr;
    }
}

Window* WaylandScreen::makeWindow(Output* target, bool fullScreen)
{
    auto window = std::make_unique<Window>();
    window->screen = this;
    window->target = target;
    window->fullScreenAsked = fullScreen;
    window->surface = wl_compositor_create_surface(m_compositor);
    wl_surface_add_listener(window->surface, &SurfaceListener, window.get());
    window->viewport = wp_viewporter_get_viewport(m_viewporter, window->surface);
    window->xdgSurface = xdg_wm_base_get_xdg_surface(m_wmBase, window->surface);
    xdg_surface_add_listener(window->xdgSurface, &XdgSurfaceListener, window.get());
    window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
    xdg_toplevel_add_listener(window->toplevel, &ToplevelListener, window.get());
    xdg_toplevel_set_title(window->toplevel, m_caption.c_str());
    xdg_toplevel_set_app_id(window->toplevel, "vantaline");
    if (fullScreen)
        xdg_toplevel_set_fullscreen(window->toplevel, target ? target->output : nullptr);
    for (auto& seat : m_seats)
        inhibitShortcuts(*window, *seat);
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(window->surface);
    m_windows.push_back(std::move(window));
    return m_windows.back().get();
}

void WaylandScreen::destroyWindow(Window* window)
{
    for (auto& seat : m_seats) {
        if (seat->pointerOver == window)
            seat->pointerOver = nullptr;
    }
    if (window == m_picture) {
        m_picture = nullptr;
        if (m_frameCallback) {
            wl_callback_destroy(m_frameCallback);
            m_frameCallback = nullptr;
        }
    }
    releaseShortcuts(*window, nullptr);
    wp_viewport_destroy(window->viewport);
    xdg_toplevel_destroy(window->toplevel);
    xdg_surface_destroy(window->xdgSurface);
    wl_surface_destroy(window->surface);
    std::erase_if(m_windows, [&](const auto& held) { return held.get() == window; });
    updateActivation();
}

// "Any key ends it" must hold for the keys the compositor binds too (a
// workspace switch would leave the desktop in view with the saver hidden
// on another workspace): the compositor is asked to hold its shortcuts
// back for every window of the saver, on every seat. It may refuse, or
// keep some for itself; the saver runs all the same.
void WaylandScreen::inhibitShortcuts(Window& window, Seat& seat)
{
    // GNOME Shell answers with a dialog that asks the user to allow it: it
    // would come over the saver and take the very keys meant to end it.
    // Windows are made only once every global of the start is known.
    if (!m_shortcutsInhibitManager || m_gnome)
        return;
    // A second inhibitor for the same surface and seat is a protocol error.
    const auto same = [&](const ShortcutsInhibit& held) { return held.seat == &seat; };
    if (std::any_of(window.inhibits.begin(), window.inhibits.end(), same))
        return;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor
        = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(m_shortcutsInhibitManager, window.surface, seat.seat);
    window.inhibits.push_back({ &seat, inhibitor });
}

// Gives back the shortcuts held for the window on the seat, or on every
// seat where seat is null.
void WaylandScreen::releaseShortcuts(Window& window, const Seat* seat)
{
    std::erase_if(window.inhibits, [&](const ShortcutsInhibit& held) {
        if (seat && held.seat != seat)
            return false;
        zwp_keyboard_shortcuts_inhibitor_v1_destroy(held.inhibitor);
        return true;
    });
}

void WaylandScreen::destroyCovers()
{
    std::vector<Window*> covers;
    for (auto& window : m_windows) {
        if (window.get() != m_picture)
            covers.push_back(window.get());
    }
    for (Window* cover : covers)
        destroyWindow(cover);
}

Output* WaylandScreen::outputOf(const Window& window) const
{
    if (window.target)
        return window.target;
    if (!window.entered.empty())
        return window.entered.front();
    return &window == m_picture ? m_pictureOutput : nullptr;
}

void WaylandScreen::attachBlack(Window& window)
{
    if (!m_black) {
        std::string failure;
        m_black = ShmBuffer::make(m_shm, 1, 1, failure);
        if (!m_black) {
            reportCause("no black buffer: " + failure);
            return;
        }
    }
    // One buffer for every black window: it never changes, so it can be
    // shown by all of them at once.
    wl_surface_attach(window.surface, m_black->buffer(), 0, 0);
    wl_surface_damage(window.surface, 0, 0, INT32_MAX, INT32_MAX);
    window.showsFrames = false;
    window.mapped = true;
}

void WaylandScreen::windowConfigured(Window& window)
{
    window.configured = true;
    window.fullScreen = window.pendingFullScreen;
    window.activated = window.pendingActivated;
    int width = window.pendingWidth;
    int height = window.pendingHeight;
    // A size of 0 leaves the choice to the window: the output's size for a
    // full-screen one, the window's own otherwise.
    if (width <= 0 || height <= 0) {
        const Output* output = outputOf(window);
        if (window.fullScreenAsked && output) {
            const LogicalRect area = output->logical();
            width = static_cast<int>(area.width);
            height = static_cast<int>(area.height);
        } else {
            width = m_clientWidth;
            height = m_clientHeight;
        }
    }
    window.width = std::max(width, 1);
    window.height = std::max(height, 1);
    wp_viewport_set_destination(window.viewport, window.width, window.height);
    if (!window.showsFrames)
        attachBlack(window);
    wl_surface_commit(window.surface);
    // sway shows its own cursor again when outputs change.
    m_cursorStale = true;
    updateActivation();
}

void WaylandScreen::updateActivation()
{
    bool any = false;
    for (auto& window : m_windows)
        any = any || window->activated;
    m_everActivated = m_everActivated || any;
    // A compositor that never activates windows (one with no keyboard, say)
    // is no reason to stand still; only losing the activation pauses.
    const bool active = !m_everActivated || any;
    if (active != m_active) {
        m_active = active;
        m_happened.push_back({ Happened::Activation, VK_UNKNOWN, 0, 0, active });
    }
}

// The picture's window goes where the compositor puts a full-screen window
// that names no output (the focused output, as a rule); the covers follow
// once it is known which one that is.
void WaylandScreen::mapPicture()
{
    if (m_picture || !m_missing.empty())
        return;
    m_picture = makeWindow(nullptr, true);
    flush();
    Window* picture = m_picture;
    waitFor([&] { return m_picture != picture || (picture->configured && !picture->entered.empty()); }, AnswerWaitMs);
    if (m_picture != picture)
        return;
    if (!picture->entered.empty()) {
        m_pictureOutput = picture->entered.front();
        return;
    }
    // No word from the compositor: the output the window's size fits, or
    // the first one.
    for (auto& output : m_outputs) {
        const LogicalRect area = output->logical();
        if (output->ready() && (!m_pictureOutput || (area.width == picture->width && area.height == picture->height)))
            m_pictureOutput = output.get();
    }
}

std::vector<DisplayMode> WaylandScreen::modes()
{
    if (!m_missing.empty())
        throw Exception(m_missing);
    m_visible = true;
    mapPicture();
    if (!m_pictureOutput) {
        reportCause("the Wayland compositor put the window on no output");
        return {};
    }
    return scaledModes(m_pictureOutput->pixelWidth(), m_pictureOutput->pixelHeight(),
                       (m_pictureOutput->refreshMilliHz + 500) / 1000);
}

bool WaylandScreen::enterFullScreen(const DisplayMode& mode)
{
    if (!m_picture)
        return false;
    // The compositor grants full screen with a configure of its own, which
    // may come after the first.
    Window* picture = m_picture;
    waitFor([&] { return m_picture != picture || picture->fullScreen; }, AnswerWaitMs);
    if (m_picture != picture || !picture->fullScreen) {
        reportCause("the Wayland compositor did not make the window full screen");
        return false;
    }
    m_modeWidth = mode.width;
    m_modeHeight = mode.height;
    m_taken = true;
    settle();
    flush();
    return true;
}

void WaylandScreen::preparePalette()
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

SurfaceStatus WaylandScreen::makeSurfaces(int width, int height)
{
    if (!m_taken)
        return SurfaceStatus::PrimaryFailed;
    if (width <= 0 || height <= 0)
        return SurfaceStatus::DrawingFailed;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    m_frames.clear();
    for (int i = 0; i < 2; ++i) {
        std::string failure;
        std::unique_ptr<ShmBuffer> buffer = ShmBuffer::make(m_shm, m_modeWidth, m_modeHeight, failure);
        if (!buffer) {
            m_frames.clear();
            reportCause("a frame buffer cannot be made: " + failure);
            return SurfaceStatus::PrimaryFailed;
        }
        m_frames.push_back({ std::move(buffer), {} });
    }
    preparePalette();
    m_shown = Surface16(width, height);
    m_haveShown = false;
    return SurfaceStatus::Made;
}

FrameBuffer* WaylandScreen::freeFrameBuffer()
{
    for (FrameBuffer& frame : m_frames) {
        if (!frame.buffer->busy())
            return &frame;
    }
    if (m_frames.size() >= MostFrameBuffers)
        return nullptr;
    std::string failure;
    std::unique_ptr<ShmBuffer> buffer = ShmBuffer::make(m_shm, m_modeWidth, m_modeHeight, failure);
    if (!buffer)
        return nullptr;
    m_frames.push_back({ std::move(buffer), {} });
    return &m_frames.back();
}

// The compositor's frame callback is this platform's vertical blank: a frame
// is committed only once the one before is on the screen, and a tick that
// comes before then shows nothing, so frames never queue up behind a slow
// compositor.
bool WaylandScreen::present(const Surface16& surface)
{
    if (m_frames.empty() || surface.width() != m_surfaceWidth || surface.height() != m_surfaceHeight)
        return false;
    Window* window = m_picture;
    if (!window || !window->configured || m_frameCallback)
        return true;
    const bool whole = !window->showsFrames || !m_haveShown;
    const StretchArea damage = whole ? StretchArea { 0, 0, m_modeWidth, m_modeHeight }
                                     : changedArea(m_shown, surface, m_modeWidth, m_modeHeight);
    if (damage.empty())
        return true;
    FrameBuffer* frame = freeFrameBuffer();
    if (!frame)
        return true;
    frame->stretch.copyChanged(surface, frame->buffer->pixels(), m_modeWidth, m_modeHeight, frame->buffer->pitch(), 4,
                               &m_palette);
    for (int y = 0; y < surface.height(); ++y)
        std::memcpy(m_shown.scanline(y), surface.scanline(y), static_cast<std::size_t>(surface.width()) * 2);
    m_haveShown = true;
    wl_surface_attach(window->surface, frame->buffer->buffer(), 0, 0);
    if (m_compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(window->surface, damage.left, damage.top, damage.right - damage.left,
                                 damage.bottom - damage.top);
    else
        wl_surface_damage(window->surface, 0, 0, INT32_MAX, INT32_MAX);
    m_frameCallback = wl_surface_frame(window->surface);
    wl_callback_add_listener(m_frameCallback, &FrameListener, &m_frameCallback);
    wl_surface_commit(window->surface);
    frame->buffer->committed();
    window->showsFrames = true;
    window->mapped = true;
    flush();
    return true;
}

bool WaylandScreen::restore()
{
    return makeSurfaces(m_surfaceWidth, m_surfaceHeight) == SurfaceStatus::Made;
}

void WaylandScreen::releaseDisplay()
{
    m_taken = false;
    m_space.reset();
    destroyCovers();
    if (m_picture) {
        if (m_frameCallback) {
            wl_callback_destroy(m_frameCallback);
            m_frameCallback = nullptr;
        }
        // Without a display the window stays, black, at its own size.
        if (m_picture->fullScreenAsked) {
            m_picture->fullScreenAsked = false;
            xdg_toplevel_unset_fullscreen(m_picture->toplevel);
        }
        attachBlack(*m_picture);
        wl_surface_commit(m_picture->surface);
    }
    m_frames.clear();
    m_shown = Surface16();
    m_haveShown = false;
    flush();
}

void WaylandScreen::show()
{
    m_visible = true;
    if (!m_missing.empty())
        return;
    if (!m_picture)
        m_picture = makeWindow(nullptr, m_taken);
    settle();
    flush();
}

void WaylandScreen::hide()
{
    m_visible = false;
    while (!m_windows.empty())
        destroyWindow(m_windows.back().get());
    m_pictureOutput = nullptr;
    flush();
}

// Brings the windows in line with the outputs: while the display is taken,
// the picture's output shows the picture and every other output a cover.
void WaylandScreen::settle()
{
    if (m_cursorStale) {
        m_cursorStale = false;
        if (!m_cursorVisible) {
            for (auto& seat : m_seats)
                hideCursor(*seat);
        }
    }
    if (!m_visible || !m_picture)
        return;
    if (m_renew && m_taken)
        renewWindows();
    if (m_picture->target)
        m_pictureOutput = m_picture->target;
    else if (!m_picture->entered.empty())
        m_pictureOutput = m_picture->entered.front();
    if (!m_taken || !m_picture->mapped || !m_pictureOutput)
        return;
    if (!m_space) {
        const LogicalRect area = m_pictureOutput->logical();
        m_space = SaverSpace { { area.x, area.y, double(m_picture->width), double(m_picture->height) }, m_modeWidth,
                               m_modeHeight };
    }
    // A cover where the picture now is goes; a ready output without a
    // window gets a cover.
    std::vector<Window*> misplaced;
    for (auto& window : m_windows) {
        if (window.get() != m_picture && !window->retiring && window->target == m_pictureOutput)
            misplaced.push_back(window.get());
    }
    for (Window* cover : misplaced)
        destroyWindow(cover);
    for (auto& output : m_outputs) {
        if (!output->ready() || output.get() == m_pictureOutput)
            continue;
        const bool covered = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& window) {
            return window.get() != m_picture && !window->retiring && window->target == output.get();
        });
        if (!covered)
            makeWindow(output.get(), true);
    }
    // The windows replaced go once all that replace them are shown.
    const bool allShown = std::all_of(m_windows.begin(), m_windows.end(),
                                      [](const auto& window) { return window->retiring || window->mapped; });
    if (allShown) {
        std::vector<Window*> retired;
        for (auto& window : m_windows) {
            if (window->retiring)
                retired.push_back(window.get());
        }
        for (Window* window : retired)
            destroyWindow(window);
    }
}

void WaylandScreen::renewWindows()
{
    m_renew = false;
    Output* next = m_pictureOutput;
    if (!next) {
        std::vector<Output*> ready;
        std::vector<PictureCandidate> candidates;
        for (auto& output : m_outputs) {
            if (!output->ready())
                continue;
            const bool activated = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& window) {
                return window->activated && outputOf(*window) == output.get();
            });
            ready.push_back(output.get());
            candidates.push_back({ output->logical(), activated });
        }
        const std::optional<std::size_t> chosen = nextPictureOutput(candidates);
        if (!chosen)
            return;
        next = ready[*chosen];
    }
    for (auto& window : m_windows)
        window->retiring = true;
    if (m_frameCallback) {
        wl_callback_destroy(m_frameCallback);
        m_frameCallback = nullptr;
    }
    m_picture = makeWindow(next, true);
    m_pictureOutput = next;
}

void WaylandScreen::hideCursor(Seat& seat)
{
    if (seat.pointer && seat.pointerOver)
        wl_pointer_set_cursor(seat.pointer, seat.pointerSerial, nullptr, 0, 0);
}

void WaylandScreen::pointerEntered(Seat& seat, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    seat.pointerOver = nullptr;
    for (auto& window : m_windows) {
        if (surface && window->surface == surface)
            seat.pointerOver = window.get();
    }
    seat.pointerSerial = serial;
    if (!m_cursorVisible)
        hideCursor(seat);
    // Coming onto a window is a movement as much as one inside it.
    pointerMoved(seat, x, y);
}

void WaylandScreen::pointerLeft(Seat& seat)
{
    seat.pointerOver = nullptr;
}

SaverSpace WaylandScreen::saverSpace() const
{
    if (m_space)
        return *m_space;
    // Without a display: the picture's window's own pixels.
    if (!m_picture)
        return {};
    LogicalRect area { 0, 0, double(m_picture->width), double(m_picture->height) };
    if (const Output* output = outputOf(*m_picture)) {
        area.x = output->logical().x;
        area.y = output->logical().y;
    }
    return { area, m_picture->width, m_picture->height };
}

void WaylandScreen::pointerMoved(Seat& seat, wl_fixed_t x, wl_fixed_t y)
{
    if (!seat.pointerOver)
        return;
    // From the window's own coordinates to the layout's, then to the
    // saver's.
    // A window whose output is gone has nowhere to place the pointer.
    const Output* output = outputOf(*seat.pointerOver);
    if (!output)
        return;
    const double left = output->logical().x;
    const double top = output->logical().y;
    const DesktopPoint point = toSaverSpace(saverSpace(), left + wl_fixed_to_double(x), top + wl_fixed_to_double(y));
    m_happened.push_back({ Happened::Motion, VK_UNKNOWN, point.x, point.y });
}

void WaylandScreen::keyPressed(Seat& seat, std::uint32_t key)
{
    const KeySym keysym = seat.keys ? seat.keys->keysym(key) : 0;
    m_happened.push_back({ Happened::Key, virtualKeyFromKeySym(keysym) });
}

void WaylandScreen::flush()
{
    if (m_lost)
        return;
    if (wl_display_flush(m_display) >= 0) {
        m_flushBlocked = false;
    } else if (errno == EAGAIN) {
        // The rest goes once the socket takes it again.
        m_flushBlocked = true;
    } else {
        connectionLost();
    }
}

void WaylandScreen::readWithoutWaiting()
{
    if (m_lost || wl_display_prepare_read(m_display) != 0)
        return;
    pollfd fd { wl_display_get_fd(m_display), POLLIN, 0 };
    if (::poll(&fd, 1, 0) > 0 && fd.revents) {
        if (wl_display_read_events(m_display) < 0)
            connectionLost();
    } else {
        wl_display_cancel_read(m_display);
    }
}

void WaylandScreen::connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    const int error = wl_display_get_error(m_display);
    std::string cause = std::strerror(error ? error : EPIPE);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &id);
        cause = "protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "an object");
    }
    reportCause("the connection to the Wayland compositor was lost: " + cause);
    // Nothing can be shown any more: the saver ends, and not as if all was
    // well.
    ExitCode = EXIT_FAILURE;
    m_happened.push_back({ Happened::Close });
}

template <class Done>
bool WaylandScreen::waitFor(Done done, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done() && !m_lost) {
        // A saver told to end while it waits for the compositor ends now.
        haltIfEndSignalled();
        flush();
        if (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0)
                connectionLost();
            continue;
        }
        const int left = timeoutMs - millisecondsSince(start);
        if (left <= 0) {
            wl_display_cancel_read(m_display);
            break;
        }
        pollfd fds[2] = { { wl_display_get_fd(m_display), POLLIN, 0 }, { endSignalDescriptor(), POLLIN, 0 } };
        if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, left) > 0 && fds[0].revents) {
            if (wl_display_read_events(m_display) < 0)
                connectionLost();
        } else {
            wl_display_cancel_read(m_display);
        }
        if (!m_lost && wl_display_dispatch_pending(m_display) < 0)
            connectionLost();
    }
    return done();
}

bool WaylandScreen::dispatchPending()
{
    if (takeEndSignal())
        m_happened.push_back({ Happened::Close });
    bool any = false;
    readWithoutWaiting();
    if (!m_lost) {
        const int dispatched = wl_display_dispatch_pending(m_display);
        if (dispatched < 0)
            connectionLost();
        any = dispatched > 0;
    }
    settle();
    flush();
    while (!m_happened.empty()) {
        const Happened happened = m_happened.front();
        m_happened.pop_front();
        any = true;
        switch (happened.kind) {
        case Happened::Key:
            Application->dispatch([&] { m_events->screenKeyDown(happened.key); });
            break;
        case Happened::Motion:
            Application->dispatch([&] { m_events->screenMouseMoved(happened.x, happened.y); });
            break;
        case Happened::Close:
            Application->dispatch([&] { m_events->screenCloseRequested(); });
            break;
        case Happened::Activation:
            Application->setActive(happened.active);
            break;
        }
    }
    return any;
}

void WaylandScreen::waitForEvents(std::optional<int> timeoutMs)
{
    if (!m_happened.empty())
        return;
    flush();
    pollfd fds[2] = { { -1, 0, 0 }, { endSignalDescriptor(), POLLIN, 0 } };
    bool reading = false;
    if (!m_lost) {
        // Events already read are dispatched first, by dispatchPending.
        if (wl_display_prepare_read(m_display) != 0)
            return;
        reading = true;
        fds[0] = { wl_display_get_fd(m_display), static_cast<short>(POLLIN | (m_flushBlocked ? POLLOUT : 0)), 0 };
    }
    const int ready = ::poll(fds, 2, timeoutMs ? std::max(*timeoutMs, 0) : -1);
    if (!reading)
        return;
    if (ready > 0 && (fds[0].revents & ~POLLOUT)) {
        if (wl_display_read_events(m_display) < 0)
            connectionLost();
    } else {
        wl_display_cancel_read(m_display);
    }
    if (fds[0].revents & POLLOUT)
        flush();
}

bool WaylandScreen::showError(const std::string& message)
{
    const bool shown = showErrorBox(message, endSignalDescriptor()) != ErrorBoxEnd::Unavailable;
    if (!m_missing.empty()) {
        // No window can ever appear, so nothing could end the saver later:
        // the box was all there was to see.
        ExitCode = EXIT_FAILURE;
        m_happened.push_back({ Happened::Close });
    }
    return shown;
}

} // namespace

namespace wayland {

std::unique_ptr<Screen> connectScreen(std::string* silent)
{
    // Without a compositor libwayland may say so on standard error; that is
    // no error here, only the sign to take another back-end.
    wl_log_set_handler_client(quietLog);
    wl_display* display = wl_display_connect(nullptr);
    wl_log_set_handler_client(printLog);
    if (!display)
        return nullptr;
    const Answer answer = roundTrip(display, FirstAnswerMs);
    if (answer != Answer::Given) {
        wl_display_disconnect(display);
        haltIfEndSignalled();
        if (silent) {
            const char* named = std::getenv("WAYLAND_DISPLAY");
            *silent = std::string("the Wayland compositor (") + (named && *named ? named : "wayland-0")
                + ") does not answer";
        }
        return nullptr;
    }
    return std::make_unique<WaylandScreen>(display);
}

bool compositorAnswers(std::string* why)
{
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string name = named && *named ? named : "wayland-0";
    wl_log_set_handler_client(quietLog);
    wl_display* display = wl_display_connect(nullptr);
    wl_log_set_handler_client(printLog);
    if (!display) {
        *why = "no Wayland compositor is there (" + name + ")";
        return false;
    }
    const bool answered = roundTrip(display, FirstAnswerMs) == Answer::Given;
    wl_display_disconnect(display);
    if (!answered)
        *why = "the Wayland compositor (" + name + ") does not answer";
    return answered;
}

} // namespace wayland

} // namespace platform
