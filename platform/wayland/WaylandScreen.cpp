#include "platform/wayland/Wayland.h"

#include "platform/app/Application.h"
#include "platform/app/Cursor.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/app/ToolkitModule.h"
#include "platform/wayland/OutputLayout.h"
#include "platform/display/Screen.h"
#include "platform/wayland/Connection.h"
#include "platform/wayland/Globals.h"
#include "platform/wayland/Outputs.h"
#include "platform/wayland/RoundTrip.h"
#include "platform/wayland/Seats.h"
#include "platform/wayland/WaylandFrames.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace platform {

namespace {

using wayland::Answer;
using wayland::bound;
using wayland::FirstAnswerMs;
using wayland::Globals;
using wayland::Outputs;
using wayland::Seats;
using wayland::Window;

// How long the compositor may take to answer a new window (its first
// configure, the output it put it on) before the saver goes on without.
// Far more than any compositor takes unless the machine is very busy.
constexpr int AnswerWaitMs = 5000;

// What the program is told, in the order it happened.
struct Happened {
    enum Kind { Key, Motion, Close, Activation } kind;
    VirtualKey key = VK_UNKNOWN;
    int x = 0;
    int y = 0;
    bool active = false;
};

// The screen of a Wayland compositor: the registry and its globals, the
// connection and its waits, and the Screen interface over the outputs and
// their windows (Outputs), the seats (Seats) and the frames (Frames),
// over one connection (Connection).
class WaylandScreen final : public Screen,
                            public EventSource,
                            public WatchedDescriptor,
                            private wayland::OutputEvents,
                            private wayland::SeatEvents {
public:
    explicit WaylandScreen(wl_display* display)
        : m_connection(display, [this] { connectionLost(); })
    {
        // The loop waits on the connection from now on, beside the end
        // signals.
        Application->addWatched(this);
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
    bool frameMayGo() override { return m_frames.frameMayGo(); }
    // The frame callback comes on the connection the loop waits on.
    std::optional<int> frameAskAgainMs() const override { return std::nullopt; }
    bool restore() override;
    void releaseDisplay() override;

    bool dispatchPending() override;
    bool showError(const std::string& message) override;

    bool prepareWait(pollfd& entry, std::optional<int>& timeoutMs) override;
    void waited(short revents) override { m_connection.waited(revents); }

    // What the registry reports.
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void globalRemoved(std::uint32_t name);

private:
    // What the outputs and the seats report.
    void windowMade(Window& window) override { m_seats.inhibitShortcuts(window); }
    void windowGoing(Window& window) override { m_seats.forget(window); }
    void pictureLeft() override { m_frames.forgetFrameOnItsWay(); }
    void activationChanged(bool active) override
    {
        m_happened.push_back({ Happened::Activation, VK_UNKNOWN, 0, 0, active });
    }
    void cursorMayShow() override { m_cursorStale = true; }
    void closeRequested() override { m_happened.push_back({ Happened::Close }); }
    void pointerMoved(double x, double y) override;
    void keyPressed(VirtualKey key) override { m_happened.push_back({ Happened::Key, key }); }

    void claimDisplay();
    void mapPicture();
    void settle();
    void hideCursorIfShownAgain();
    void fixSaverSpace();
    SaverSpace saverSpace() const;

    void flush() { m_connection.flush(); }
    void connectionLost();

    // First, so that they go last: the claim once the connection is closed.
    DisplayClaim m_claim;
    wayland::Connection m_connection;
    wl_display* m_display = m_connection.display();
    Globals m_globals;
    Outputs m_outputs { m_globals, *this };
    Seats m_seats { m_globals, m_outputs, *this };
    wayland::Frames m_frames { m_globals };
    // The compositor may have shown its own cursor again.
    bool m_cursorStale = false;

    ScreenEvents* m_events = nullptr;
    // Why no window can be shown, if none can.
    std::string m_missing;
    bool m_visible = false;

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

    std::deque<Happened> m_happened;
};

const wl_registry_listener RegistryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<WaylandScreen*>(data)->global(name, interface, version);
    },
    .global_remove = [](void* data, wl_registry*, std::uint32_t name) {
        static_cast<WaylandScreen*>(data)->globalRemoved(name);
    },
};

// libwayland's own reports (a protocol error, say) go to standard error like
// the program's.
void printLog(const char* format, va_list arguments)
{
    std::fputs("vantaline: ", stderr);
    std::vfprintf(stderr, format, arguments);
}

void quietLog(const char*, va_list) { }

// The compositor's socket, as libwayland finds it.
std::string socketName()
{
    const char* named = std::getenv("WAYLAND_DISPLAY");
    return named && *named ? named : "wayland-0";
}

// Without a compositor libwayland may say so on standard error; that is no
// error here, only the sign to take another back-end.
wl_display* connectQuietly()
{
    wl_log_set_handler_client(quietLog);
    wl_display* display = wl_display_connect(nullptr);
    wl_log_set_handler_client(printLog);
    return display;
}

WaylandScreen::~WaylandScreen()
{
    if (Application)
        Application->removeWatched(this);
    setCursorSink({});
    m_outputs.destroyWindows();
    m_frames.release();
    m_outputs.releaseBlack();
    m_seats.removeAll();
    m_outputs.removeAll();
    wayland::destroyGlobals(m_globals);
}

// The window is made and mapped here, black, rather than when the modes
// are asked for: which modes there are depends on the output the
// compositor puts it on, and a question should not change what it asks
// about.
void WaylandScreen::open(const std::string& caption, int width, int height, ScreenEvents& events)
{
    m_events = &events;
    m_outputs.setWindowLook(caption, width, height);
    claimDisplay();
    m_globals.registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_globals.registry, &RegistryListener, this);
    // The globals, then what they describe at once: the outputs, the seats'
    // devices, the outputs' places in the layout.
    for (int round = 0; round < 2; ++round) {
        const Answer answer = wayland::roundTrip(m_display, AnswerWaitMs);
        haltIfEndSignalled();
        if (answer != Answer::Given) {
            const int error = wl_display_get_error(m_display);
            throw Exception(std::string("The display cannot be opened: the Wayland compositor does not answer")
                            + (error ? std::string(": ") + std::strerror(error) : std::string()));
        }
    }
    m_missing = wayland::missingGlobals(m_globals);
    // End signals wait, held, until the loop takes them from here.
    endSignalDescriptor();
    setCursorSink([this](bool visible) {
        m_seats.setCursorVisible(visible);
        flush();
    });
    mapPicture();
}

// One saver a display: a second one, started while the first runs, leaves
// at once, touching nothing.
void WaylandScreen::claimDisplay()
{
    const std::string name = socketName();
    std::string socket = name;
    std::replace(socket.begin(), socket.end(), '/', '_');
    claimForSaver(m_claim, "wayland." + socket, name);
}

void WaylandScreen::global(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const std::string kind = interface;
    if (kind == wl_output_interface.name) {
        m_outputs.add(name, bound(version, 4));
    } else if (kind == wl_seat_interface.name) {
        m_seats.add(name, bound(version, 5));
    } else if (wayland::bindGlobal(m_globals, name, kind, version)) {
        // What a global bound late brings to those there already: the
        // outputs' places in the layout, the shortcuts held back.
        m_outputs.describeLogically();
        m_seats.inhibitShortcutsEverywhere();
    }
}

void WaylandScreen::globalRemoved(std::uint32_t name)
{
    if (!m_outputs.removeNamed(name))
        m_seats.removeNamed(name);
}

// The picture's window goes where the compositor puts a full-screen window
// that names no output (the focused output, as a rule); the covers follow
// once it is known which one that is.
void WaylandScreen::mapPicture()
{
    if (m_outputs.picture() || !m_missing.empty())
        return;
    m_visible = true;
    Window* picture = m_outputs.makePicture(true);
    flush();
    const auto placed = [&] {
        return m_outputs.picture() != picture || (picture->configured && !picture->entered.empty());
    };
    m_connection.waitFor(placed, AnswerWaitMs);
    if (m_outputs.picture() == picture)
        m_outputs.notePictureOutput();
}

std::vector<DisplayMode> WaylandScreen::modes()
{
    if (!m_missing.empty())
        throw Exception(m_missing);
    const wayland::Output* output = m_outputs.pictureOutput();
    if (!output) {
        reportCause("the Wayland compositor put the window on no output");
        return {};
    }
    return scaledModes(output->pixelWidth(), output->pixelHeight(), (output->refreshMilliHz + 500) / 1000);
}

bool WaylandScreen::enterFullScreen(const DisplayMode& mode)
{
    Window* picture = m_outputs.picture();
    if (!picture)
        return false;
    // The compositor grants full screen with a configure of its own, which
    // may come after the first.
    m_connection.waitFor([&] { return m_outputs.picture() != picture || picture->fullScreen; }, AnswerWaitMs);
    if (m_outputs.picture() != picture || !picture->fullScreen) {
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

SurfaceStatus WaylandScreen::makeSurfaces(int width, int height)
{
    if (!m_taken)
        return SurfaceStatus::PrimaryFailed;
    if (width <= 0 || height <= 0)
        return SurfaceStatus::DrawingFailed;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    std::string failure;
    if (!m_frames.make(m_modeWidth, m_modeHeight, width, height, failure)) {
        reportCause("a frame buffer cannot be made: " + failure);
        return SurfaceStatus::PrimaryFailed;
    }
    return SurfaceStatus::Made;
}

bool WaylandScreen::present(const Surface16& surface)
{
    if (!m_frames.made() || !m_frames.fits(surface))
        return false;
    Window* window = m_outputs.picture();
    if (!window || !window->configured)
        return true;
    if (m_frames.present(window->surface, !window->showsFrames, surface)) {
        window->showsFrames = true;
        window->mapped = true;
        flush();
    }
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
    m_outputs.destroyCovers();
    m_frames.forgetFrameOnItsWay();
    m_outputs.pictureToOwnSize();
    m_frames.release();
    flush();
}

void WaylandScreen::show()
{
    m_visible = true;
    if (!m_missing.empty())
        return;
    if (!m_outputs.picture())
        m_outputs.makePicture(m_taken);
    settle();
    flush();
}

void WaylandScreen::hide()
{
    m_visible = false;
    m_outputs.destroyWindows();
    flush();
}

// Brings the windows in line with the outputs: while the display is taken,
// the picture's output shows the picture and every other output a cover.
void WaylandScreen::settle()
{
    hideCursorIfShownAgain();
    if (!m_visible || !m_outputs.picture())
        return;
    if (m_taken)
        m_outputs.renewIfOutputWent();
    m_outputs.followPicture();
    if (!m_taken || !m_outputs.picture()->mapped || !m_outputs.pictureOutput())
        return;
    fixSaverSpace();
    m_outputs.dropCoversUnderPicture();
    m_outputs.coverBareOutputs();
    m_outputs.retireReplacedOnceShown();
}

void WaylandScreen::hideCursorIfShownAgain()
{
    if (!m_cursorStale)
        return;
    m_cursorStale = false;
    m_seats.hideCursorAgain();
}

void WaylandScreen::fixSaverSpace()
{
    if (m_space)
        return;
    const LogicalRect area = m_outputs.pictureOutput()->logical();
    const Window& picture = *m_outputs.picture();
    m_space = SaverSpace { { area.x, area.y, double(picture.width), double(picture.height) }, m_modeWidth,
                           m_modeHeight };
}

SaverSpace WaylandScreen::saverSpace() const
{
    if (m_space)
        return *m_space;
    // Without a display: the picture's window's own pixels.
    const Window* picture = m_outputs.picture();
    if (!picture)
        return {};
    LogicalRect area { 0, 0, double(picture->width), double(picture->height) };
    if (const wayland::Output* output = m_outputs.outputOf(*picture)) {
        area.x = output->logical().x;
        area.y = output->logical().y;
    }
    return { area, picture->width, picture->height };
}

void WaylandScreen::pointerMoved(double x, double y)
{
    const DesktopPoint point = toSaverSpace(saverSpace(), x, y);
    m_happened.push_back({ Happened::Motion, VK_UNKNOWN, point.x, point.y });
}

// Nothing can be shown any more: the saver ends, and not as if all was
// well. The connection has said why.
void WaylandScreen::connectionLost()
{
    Application->RunFailed();
}

bool WaylandScreen::dispatchPending()
{
    bool any = m_connection.dispatch();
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

bool WaylandScreen::prepareWait(pollfd& entry, std::optional<int>&)
{
    // What the compositor reported is handed out before any wait.
    if (!m_happened.empty())
        return false;
    return m_connection.prepareWait(entry);
}

bool WaylandScreen::showError(const std::string& message)
{
    const bool shown = showErrorBox(message, endSignalDescriptor()) != ErrorBoxEnd::Unavailable;
    if (!m_missing.empty()) {
        // No window can ever appear, so nothing could end the saver later:
        // the box was all there was to see.
        Application->RunFailed();
    }
    return shown;
}

} // namespace

namespace wayland {

std::unique_ptr<Screen> connectScreen(std::string* silent)
{
    wl_display* display = connectQuietly();
    if (!display)
        return nullptr;
    const Answer answer = wayland::roundTrip(display, FirstAnswerMs);
    if (answer != Answer::Given) {
        wl_display_disconnect(display);
        haltIfEndSignalled();
        if (silent)
            *silent = "the Wayland compositor (" + socketName() + ") does not answer";
        return nullptr;
    }
    return std::make_unique<WaylandScreen>(display);
}

bool compositorAnswers(std::string* why)
{
    wl_display* display = connectQuietly();
    if (!display) {
        *why = "no Wayland compositor is there (" + socketName() + ")";
        return false;
    }
    const bool answered = wayland::roundTrip(display, FirstAnswerMs) == Answer::Given;
    wl_display_disconnect(display);
    if (!answered)
        *why = "the Wayland compositor (" + socketName() + ") does not answer";
    return answered;
}

} // namespace wayland

} // namespace platform
