#pragma once

// The X11 screen's class, shared by the files it is written in: the
// connection, the windows and the loop's side (X11Screen.cpp), the modes
// and the way back (X11Modes.cpp), and the grabs, the covers and their
// stacking (X11Stacking.cpp).

#include "platform/app/Application.h"
#include "platform/app/Cursor.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/app/ToolkitModule.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/KeySyms.h"
#include "platform/display/MonitorLayout.h"
#include "platform/display/Screen.h"
#include "platform/x11/CrtcLayout.h"
#include "platform/x11/DesktopRecord.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Grabs.h"
#include "platform/x11/Randr.h"
#include "platform/x11/Xcb.h"
#include "platform/x11/guardian/ScreenGuardian.h"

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

using Clock = std::chrono::steady_clock;

// Milliseconds from now until when; 0 once it has come.
inline int millisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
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
    bool frameMayGo() override;
    // The frames' notices are read at the ticks, and wake nothing.
    std::optional<int> frameAskAgainMs() const override { return 4; }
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
    std::optional<ScreenConfig> changeMode(const RandrMode& mode, const DisplayMode& wanted,
                                           const ScreenConfig& current);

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

} // namespace platform::x11
