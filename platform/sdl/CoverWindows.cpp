/*
 * Keeps the covers on an Xlib connection of their own. show opens that connection to SDL's
 * display, asks for RandR, makes a blank cursor and lets follow create one black window per area
 * that coverAreas returns. dispatch reads the connection: see turns RandR notices into
 * layoutChanged and the covers' motion, entry, key and focus events into queued inputs, which
 * dispatch follows with follow and then passes to ScreenEvents. settle joins the saver's focus and
 * the covers' into one active state, and hide drops everything by closing the connection.
 */
#include "platform/sdl/CoverWindows.h"

#include "platform/app/Application.h"
#include "platform/display/Keys.h"
#include "platform/display/MonitorLayout.h"
#include "platform/display/Screen.h"
#include "platform/sdl/X11Modes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <utility>
#include <vector>

namespace platform::sdl {

// Lives only while covers are up; CoverWindows holds it in m_x11, which is null otherwise.
struct CoverWindows::X11 {
    ::Display* display = nullptr;
    ::Window root = 0;
    ::Window saver = 0;
    // The first RandR event number from XRRQueryExtension, -1 without RandR, so that see tests no
    // RandR events then.
    int randrEvents = -1;
    bool randrMonitors = false; // RandR 1.5, which lists monitors
    ::Cursor blank = 0;

    struct Cover {
        DesktopRect area;
        ::Window window;
    };
    // Kept matching the monitors by follow; isCover tells events on these windows from all others.
    std::vector<Cover> covers;

    // What the covers saw, in order, until dispatch passes it on.
    struct Input {
        // A key carries no point; only motion uses at.
        enum class Kind { Motion, Key } kind;
        DesktopPoint at;
    };
    std::vector<Input> inputs;
    // Set by see on any RandR notice and cleared by dispatch just before it calls follow.
    bool layoutChanged = false;
    // Whether a cover holds the focus, as the last FocusIn or FocusOut that counted left it.
    bool focused = false;

    bool isCover(::Window window) const
    {
        for (const Cover& cover : covers) {
            if (cover.window == window)
                return true;
        }
        return false;
    }

    DesktopPoint saverOrigin() const
    {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        // The saver window's own (0, 0) in root coordinates, which is the saver's origin on the
        // desktop.
        XTranslateCoordinates(display, saver, root, 0, 0, &x, &y, &child);
        return { x, y };
    }

    std::vector<DesktopRect> monitors() const
    {
        std::vector<DesktopRect> areas;
        int count = 0;
        // Asked only for RandR 1.5 or later; a null list from the server also falls through to the
        // one-monitor case.
        if (XRRMonitorInfo* list = randrMonitors ? XRRGetMonitors(display, root, True, &count) : nullptr) {
            for (int i = 0; i < count; ++i)
                areas.push_back({ list[i].x, list[i].y, list[i].width, list[i].height });
            XRRFreeMonitors(list);
            return areas;
        }
        // Without RandR's monitors the desktop is one monitor, the saver's.
        XWindowAttributes attributes {};
        // Where even the root's size is not known, the list is empty.
        if (XGetWindowAttributes(display, root, &attributes))
            areas.push_back({ 0, 0, attributes.width, attributes.height });
        return areas;
    }

    void follow()
    {
        std::vector<DesktopRect> present;
        for (const Cover& cover : covers)
            present.push_back(cover.area);
        // coverChanges compares the areas covered now with those wanted and returns indices into
        // covers to drop and areas to add, so an unchanged monitor keeps its window.
        CoverChanges changes = coverChanges(present, coverAreas(monitors(), saverOrigin()));
        // Drops from the back of remove to its front: for indices in rising order, an erase then
        // never shifts one still to be used.
        for (auto index = changes.remove.rbegin(); index != changes.remove.rend(); ++index) {
            XDestroyWindow(display, covers[*index].window);
            covers.erase(covers.begin() + static_cast<std::ptrdiff_t>(*index));
        }
        for (const DesktopRect& area : changes.add)
            covers.push_back({ area, create(area) });
        // Sends the creations, maps and destructions to the server now rather than with the next
        // request.
        XFlush(display);
    }

    ::Window create(const DesktopRect& area)
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        // The blank cursor hides the pointer over a cover.
        attributes.cursor = blank;
        // Exactly the events see looks for: pointer motion, entry, key presses and focus changes.
        attributes.event_mask = PointerMotionMask | EnterWindowMask | KeyPressMask | FocusChangeMask;
        ::Window window = XCreateWindow(display, root, area.x, area.y, static_cast<unsigned>(area.width),
                                        static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask,
                                        &attributes);
        // A class but no name: tools and tests that look for the saver's
        // windows by name find only the saver window itself.
        XClassHint hint {};
        char name[] = "vantaline";
        char className[] = "Vantaline";
        hint.res_name = name;
        hint.res_class = className;
        XSetClassHint(display, window, &hint);
        XMapRaised(display, window);
        return window;
    }

    void readEvents()
    {
        // XPending does not block; each event already arrived is handed to see until the queue is
        // empty.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            see(event);
        }
    }

    void see(const XEvent& event)
    {
        // RandR numbers its events from randrEvents; the notice's content is not read, since
        // follow asks for the monitors afresh.
        if (randrEvents >= 0
            && (event.type == randrEvents + RRScreenChangeNotify || event.type == randrEvents + RRNotify)) {
            layoutChanged = true;
            return;
        }
        if (!isCover(event.xany.window))
            return;
        switch (event.type) {
        case MotionNotify:
            // Root coordinates; dispatch turns them into the saver window's.
            inputs.push_back({ Input::Kind::Motion, { event.xmotion.x_root, event.xmotion.y_root } });
            break;
        case EnterNotify:
            // Entering a cover counts as motion to the entry point, so the pointer arriving
            // reaches the saver even if it then stays still.
            inputs.push_back({ Input::Kind::Motion, { event.xcrossing.x_root, event.xcrossing.y_root } });
            break;
        case KeyPress:
            inputs.push_back({ Input::Kind::Key, {} });
            break;
        case FocusIn:
        case FocusOut:
            // As SDL does for its own windows: focus passing within the
            // window or taken by a grab is no change.
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab
                || event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer)
                break;
            // Only a change that passed the test above sets focused.
            focused = event.type == FocusIn;
            break;
        default:
            break;
        }
    }
};


namespace {

XErrorHandler previousErrorHandler = nullptr;

// Lets through only BadWindow replies to XSendEvent; every other error goes to the handler that
// was in place, or is dropped if there was none.
int ignoreLateWakeUps(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

} // namespace

void tolerateLateWakeUps()
{
    static bool installed = false;
    // A second install would record this handler as the previous one, and an error would then call
    // it without end.
    if (installed)
        return;
    installed = true;
    previousErrorHandler = XSetErrorHandler(ignoreLateWakeUps);
}

CoverWindows::CoverWindows() = default;

CoverWindows::~CoverWindows()
{
    hide();
}

void CoverWindows::show(SDL_Window* saver)
{
    // Already shown or no window: nothing changes; nor for anything but X11 below.
    if (m_x11 || !saver)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(saver, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!display)
        return;
    auto x11 = std::make_unique<X11>();
    x11->display = display;
    x11->saver = info.info.x11.window;
    x11->root = DefaultRootWindow(display);
    int errors = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display, &x11->randrEvents, &errors) && XRRQueryVersion(display, &major, &minor)) {
        // For example 1.4 gives false, and 1.5 or 2.0 true.
        x11->randrMonitors = major > 1 || (major == 1 && minor >= 5);
        // These notices arrive on the root window and reach see.
        XRRSelectInput(display, x11->root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    } else {
        x11->randrEvents = -1;
    }
    static const char nothing[1] = { 0 };
    // A 1x1 bitmap of zero bits serves as both shape and mask; a zero mask leaves every pixel of
    // the cursor transparent.
    Pixmap empty = XCreateBitmapFromData(display, x11->root, nothing, 1, 1);
    XColor black {};
    x11->blank = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    x11->follow();
    // SDL would take a cover's focus as the saver window's loss and
    // minimise it; the program's focus is decided in settle instead.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Stored last, so the other methods find covers only once they are complete.
    m_x11 = std::move(x11);
}

void CoverWindows::hide()
{
    if (!m_x11)
        return;
    // Moved out first, so m_x11 is already null while the connection closes.
    std::unique_ptr<X11> x11 = std::move(m_x11);
    SDL_ResetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
    // The server takes the covers, their cursor and the watch on the
    // layout away with the connection.
    XCloseDisplay(x11->display);
}

bool CoverWindows::dispatch(ScreenEvents& events)
{
    if (!m_x11)
        return false;
    m_x11->readEvents();
    if (m_x11->layoutChanged) {
        m_x11->layoutChanged = false;
        // The layout is followed before any input is passed on.
        m_x11->follow();
    }
    // Taken into a local list because a handler may destroy m_x11 along with its inputs; clear
    // leaves the member a known empty vector after the move.
    std::vector<X11::Input> inputs = std::move(m_x11->inputs);
    m_x11->inputs.clear();
    for (const X11::Input& input : inputs) {
        // A handler may have ended the saver, and the covers with it.
        if (!m_x11)
            break;
        if (input.kind == X11::Input::Kind::Key) {
            // The saver does not look at which key it was.
            Application->dispatch([&] { events.screenKeyDown(VK_UNKNOWN); });
        } else {
            // The saver's origin is asked for each input, so a saver window that moves still gets
            // the right point.
            DesktopPoint at = toSaverCoordinates(input.at, m_x11->saverOrigin());
            Application->dispatch([&] { events.screenMouseMoved(at.x, at.y); });
        }
    }
    // True whenever inputs were taken, even if a handler cut the loop short.
    return !inputs.empty();
}

void CoverWindows::saverFocusChanged(bool focused)
{
    m_saverFocused = focused;
}

void CoverWindows::settle(SDL_Window* saver, bool exclusiveFullScreen)
{
    // Active while the saver window or any cover has the focus.
    bool active = m_saverFocused || (m_x11 && m_x11->focused);
    // Checked only on a loss with covers up: the cover's FocusIn may not have been read yet.
    if (!active && m_active && m_x11) {
        // The focus may have gone to a cover: the server reports that on
        // the covers' own connection at the same time as the loss on SDL's.
        XSync(m_x11->display, False);
        m_x11->readEvents();
        active = m_x11->focused;
    }
    // Focus passing between the saver window and a cover ends here as no change.
    if (active == m_active)
        return;
    m_active = active;
    // Only with covers up and in exclusive full screen; a lone window is left to SDL.
    if (!active && m_x11 && saver && exclusiveFullScreen) {
        giveBackDesktopMode(saver);
        SDL_MinimizeWindow(saver);
    }
    // Passed through Application->dispatch, like every other handler the screen calls.
    Application->dispatch([active] { Application->setActive(active); });
}

} // namespace platform::sdl
