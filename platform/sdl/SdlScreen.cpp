#include "platform/sdl/Sdl.h"

#include "platform/app/Application.h"
#include "platform/app/Cursor.h"
#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"
#include "platform/controls/DialogModule.h"
#include "platform/display/DXImageList.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/Screen.h"
#include "platform/gfx/Stretch.h"
#include "platform/sdl/X11FullScreen.h"
#include "platform/guardian/ScreenGuardian.h"
#include "platform/sdl/BoxSignals.h"
#include "platform/sdl/CoverWindows.h"
#include "platform/sdl/X11Modes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <vector>
#include <unistd.h>

namespace platform {

namespace {

// SDL turns SIGINT and SIGTERM into a quit event and wakes a waiting loop
// for them; a hang-up is passed on as SIGTERM so that it takes the same way.
// Only async-signal-safe calls here.
extern "C" void passHangupOn(int)
{
    ::kill(::getpid(), SIGTERM);
}

// SDL's key as the platform's virtual key.
VirtualKey virtualKey(const SDL_Keysym& key)
{
    const SDL_Keycode code = key.sym;
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<VirtualKey>('A' + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<VirtualKey>('0' + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<VirtualKey>(VK_F1 + (code - SDLK_F1));
    if (code >= SDLK_F13 && code <= SDLK_F24)
        return static_cast<VirtualKey>(VK_F1 + 12 + (code - SDLK_F13));
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return static_cast<VirtualKey>(VK_NUMPAD0 + 1 + (code - SDLK_KP_1));
    switch (code) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_KP_0: return VK_NUMPAD0;
    default: return VK_UNKNOWN;
    }
}

class SdlScreen final : public Screen, public EventSource {
public:
    ~SdlScreen() override;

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

private:
    int displayIndex() const;
    bool takeWindowSurface();
    void handle(const SDL_Event& event);
    void paintBlank();
    void destroySurfaces();
    bool preparePalette(SDL_Surface* screen);
    void unmapAtOnce();

    ScreenEvents* m_events = nullptr;
    SDL_Window* m_window = nullptr;
    // The screen's own surface while the display is up, and the drawing
    // surface's size; the palette maps RGB565 to the screen's format where
    // that is another.
    bool m_primary = false;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    Uint32 m_screenFormat = SDL_PIXELFORMAT_UNKNOWN;
    std::vector<std::uint32_t> m_palette;
    NearestStretch m_stretch;
    // The window surface the last frame went to; another one starts afresh.
    SDL_Surface* m_presented = nullptr;
    SDL_Rect m_windowed {};
    bool m_fullScreen = false;
    bool m_videoStarted = false;
    bool m_hangupPassedOn = false;
    std::optional<SDL_Event> m_kept;
    // Puts the desktop's mode back if the saver dies in the saver's mode.
    ScreenGuardian m_guardian;
    // The other monitors, black while the window is shown.
    sdl::CoverWindows m_covers;
};

SdlScreen::~SdlScreen()
{
    setCursorSink({});
    m_covers.hide();
    sdl::giveBackDesktopMode(m_window);
    destroySurfaces();
    if (m_window) {
        // After a wait, SDL keeps the window as the one to wake with an X
        // event on its own connection the next time an event is queued.
        // Destroying the window queues events, and that wake-up can then
        // reach the server after the window is gone: a BadWindow error that
        // ends the process with status 1. Queue one now, while the window
        // still exists, so that nothing is left to wake.
        SDL_Event flush {};
        flush.type = SDL_USEREVENT;
        SDL_PushEvent(&flush);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_DestroyWindow(m_window);
    }
    if (m_hangupPassedOn)
        std::signal(SIGHUP, SIG_DFL);
    if (m_videoStarted) {
        sdl::stopWatchingEndSignals();
        SDL_Quit();
    }
}

void SdlScreen::open(const std::string& caption, int width, int height, ScreenEvents& events)
{
    m_events = &events;
    // A screen saver must not keep the system's own blanking and power
    // saving from starting, which SDL does by default.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The frame is drawn in software and presented by a plain copy; leaving
    // GL out keeps the process small and quick to start.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The system's own key combinations stay with the system.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "0");
    // This screen is the X11 one: a Wayland session has its own back-end,
    // and SDL's Wayland driver could present only through GL.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    sdl::tolerateLateWakeUps();
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw Exception(std::string("The display cannot be opened: ") + SDL_GetError());
    m_videoStarted = true;
    // With no display at all SDL falls back to its off-screen driver, where
    // the saver would run unseen until killed.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)
        throw Exception("The display cannot be opened: no display is available");
    sdl::watchEndSignals();
    // The saver changes the X server's own modes, which stay as they are if
    // the saver dies. The guardian starts now and records the desktop's
    // configuration while the window is being made.
    if (SDL_strcmp(driver, "x11") == 0) {
        if (std::optional<std::string> guardian = ScreenGuardian::program())
            m_guardian.start(*guardian);
    }

    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction hangup {};
        hangup.sa_handler = passHangupOn;
        sigemptyset(&hangup.sa_mask);
        m_hangupPassedOn = ::sigaction(SIGHUP, &hangup, nullptr) == 0;
    }
    releaseEndSignals();

    m_window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!m_window)
        throw Exception(std::string("The window cannot be made: ") + SDL_GetError());
    m_windowed.w = width;
    m_windowed.h = height;
    SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
    setCursorSink([](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
}

void SdlScreen::show()
{
    SDL_ShowWindow(m_window);
    if (!m_primary)
        paintBlank();
    m_covers.show(m_window);
}

void SdlScreen::hide()
{
    m_covers.hide();
    sdl::giveBackDesktopMode(m_window);
    unmapAtOnce();
    // Hiding a full-screen window gives the desktop its own mode back; the
    // rest is released when the window is destroyed.
    SDL_HideWindow(m_window);
}

// SDL 2.26 leaves full screen on X11 by asking the window manager and then
// waiting up to 100 ms for the window to change, even when it is about to
// disappear. A window that is no longer mapped skips that wait, so the
// saver unmaps its window itself first: the user gets the screen back
// without the delay.
void SdlScreen::unmapAtOnce()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    using UnmapWindow = int (*)(Display*, Window);
    using Sync = int (*)(Display*, Bool);
    auto unmap = reinterpret_cast<UnmapWindow>(::dlsym(xlib, "XUnmapWindow"));
    auto sync = reinterpret_cast<Sync>(::dlsym(xlib, "XSync"));
    if (unmap && sync) {
        unmap(info.info.x11.display, info.info.x11.window);
        sync(info.info.x11.display, False);
    }
    ::dlclose(xlib);
}

int SdlScreen::displayIndex() const
{
    int index = SDL_GetWindowDisplayIndex(m_window);
    return index < 0 ? 0 : index;
}

std::vector<DisplayMode> SdlScreen::modes()
{
    std::vector<DisplayMode> listed;
    int display = displayIndex();
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode {};
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            listed.push_back({ mode.w, mode.h, mode.refresh_rate });
    }
    return listed;
}

bool SdlScreen::enterFullScreen(const DisplayMode& wanted)
{
    int display = displayIndex();
    SDL_DisplayMode mode {};
    bool found = false;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count && !found; ++i) {
        found = SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == wanted.width && mode.h == wanted.height
            && mode.refresh_rate == wanted.refreshRate;
    }
    if (!found)
        return false;
    // The window takes the mode's size at the display's corner before it is
    // mapped, so that even the positions SDL reports while it goes full
    // screen are already screen positions.
    SDL_Rect bounds {};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    SDL_SetWindowSize(m_window, mode.w, mode.h);
    // The guardian must hold the desktop's configuration before the first
    // change; one that does not answer in time is left out.
    m_guardian.waitReady(1000);
    bool entered = SDL_SetWindowDisplayMode(m_window, &mode) == 0;
    sdl::QuickFullScreen quick = entered ? sdl::showFullScreenAtOnce(m_window) : sdl::QuickFullScreen::NotHere;
    if (entered && quick == sdl::QuickFullScreen::NotHere)
        entered = SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
    if (!entered || quick == sdl::QuickFullScreen::Failed) {
        m_guardian.set();
        reportCause("the mode " + std::to_string(mode.w) + "x" + std::to_string(mode.h) + " cannot be set: " + SDL_GetError());
        return false;
    }
    m_fullScreen = true;
    // Showing the full-screen window is what changes the mode, unless it was
    // mapped full screen at once above.
    SDL_ShowWindow(m_window);
    m_guardian.set();
    // SDL reports success for a mode the server then does not set; only the
    // mode now in effect tells.
    SDL_DisplayMode now {};
    if (SDL_GetCurrentDisplayMode(display, &now) != 0) {
        reportCause(std::string("SDL_GetCurrentDisplayMode: ") + SDL_GetError());
        return false;
    }
    if (now.w != mode.w || now.h != mode.h) {
        reportCause("the mode " + std::to_string(mode.w) + "x" + std::to_string(mode.h) + " did not take effect; the display stayed at "
                    + std::to_string(now.w) + "x" + std::to_string(now.h));
        return false;
    }
    return true;
}

// The frame is drawn in software, so it is stretched straight into the
// window's own framebuffer: the least work per frame.
bool SdlScreen::takeWindowSurface()
{
    m_primary = SDL_GetWindowSurface(m_window) != nullptr;
    if (!m_primary)
        reportCause(std::string("SDL_GetWindowSurface: ") + SDL_GetError());
    return m_primary;
}

SurfaceStatus SdlScreen::makeSurfaces(int width, int height)
{
    if (!takeWindowSurface())
        return SurfaceStatus::PrimaryFailed;
    SDL_Surface* screen = SDL_GetWindowSurface(m_window);
    if (!screen || width <= 0 || height <= 0)
        return SurfaceStatus::DrawingFailed;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    if (!preparePalette(screen)) {
        reportCause(std::string("the screen's pixel format is not supported: ") + SDL_GetPixelFormatName(screen->format->format));
        return SurfaceStatus::DrawingFailed;
    }
    return SurfaceStatus::Made;
}

bool SdlScreen::preparePalette(SDL_Surface* screen)
{
    const SDL_PixelFormat* format = screen->format;
    if (format->format == m_screenFormat)
        return true;
    if (format->BytesPerPixel < 2 || format->BytesPerPixel > 4)
        return false;
    m_screenFormat = format->format;
    m_palette.clear();
    m_stretch.forget();
    if (format->format == SDL_PIXELFORMAT_RGB565)
        return true;
    // Every RGB565 value once, widened to 8 bits a channel the usual way.
    m_palette.resize(65536);
    for (std::uint32_t value = 0; value < 65536; ++value) {
        Uint8 r = static_cast<Uint8>(((value >> 11) << 3) | (value >> 13));
        Uint8 g = static_cast<Uint8>((((value >> 5) & 63) << 2) | ((value >> 9) & 3));
        Uint8 b = static_cast<Uint8>(((value & 31) << 3) | ((value >> 2) & 7));
        m_palette[value] = SDL_MapRGB(format, r, g, b);
    }
    return true;
}

bool SdlScreen::present(const Surface16& surface)
{
    if (!m_primary || surface.width() != m_surfaceWidth || surface.height() != m_surfaceHeight)
        return false;
    // SDL remakes the window surface when the window's size changes.
    SDL_Surface* screen = SDL_GetWindowSurface(m_window);
    if (!screen || !preparePalette(screen))
        return false;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0)
        return false;
    // Only what changed since the last frame is redone and sent: the ring's
    // surroundings stay black from frame to frame.
    if (screen != m_presented) {
        m_presented = screen;
        m_stretch.forget();
    }
    const StretchArea area = m_stretch.copyChanged(surface, static_cast<std::uint8_t*>(screen->pixels), screen->w,
                                                   screen->h, screen->pitch, screen->format->BytesPerPixel,
                                                   m_palette.empty() ? nullptr : &m_palette);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    if (area.empty())
        return true;
    const SDL_Rect changed { area.left, area.top, area.right - area.left, area.bottom - area.top };
    return SDL_UpdateWindowSurfaceRects(m_window, &changed, 1) == 0;
}

bool SdlScreen::restore()
{
    m_screenFormat = SDL_PIXELFORMAT_UNKNOWN;
    return makeSurfaces(m_surfaceWidth, m_surfaceHeight) == SurfaceStatus::Made;
}

void SdlScreen::destroySurfaces()
{
    m_primary = false;
    m_presented = nullptr;
    m_palette.clear();
    m_screenFormat = SDL_PIXELFORMAT_UNKNOWN;
}

void SdlScreen::releaseDisplay()
{
    destroySurfaces();
    if (m_fullScreen) {
        m_fullScreen = false;
        sdl::giveBackDesktopMode(m_window);
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowSize(m_window, m_windowed.w, m_windowed.h);
        SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
    }
    m_guardian.released();
}

void SdlScreen::paintBlank()
{
    if (SDL_Surface* surface = SDL_GetWindowSurface(m_window)) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(m_window);
    }
}

bool SdlScreen::dispatchPending()
{
    bool any = false;
    if (m_kept) {
        SDL_Event event = *m_kept;
        m_kept.reset();
        handle(event);
        any = true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    if (m_covers.dispatch(*m_events))
        any = true;
    m_covers.settle(m_window, m_fullScreen);
    return any;
}

void SdlScreen::waitForEvents(std::optional<int> timeoutMs)
{
    if (m_kept)
        return;
    SDL_Event event;
    int got = timeoutMs ? SDL_WaitEventTimeout(&event, *timeoutMs) : SDL_WaitEvent(&event);
    if (got)
        m_kept = event;
}

void SdlScreen::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        Application->dispatch([&] { m_events->screenKeyDown(virtualKey(event.key.keysym)); });
        break;
    case SDL_MOUSEMOTION:
        Application->dispatch([&] { m_events->screenMouseMoved(event.motion.x, event.motion.y); });
        break;
    case SDL_QUIT:
        Application->dispatch([&] { m_events->screenCloseRequested(); });
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Application->dispatch([&] { m_events->screenCloseRequested(); });
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_covers.saverFocusChanged(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_covers.saverFocusChanged(false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (!m_primary)
                paintBlank();
            else
                m_stretch.forget(); // the next frame is sent whole
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool SdlScreen::showError(const std::string& message)
{
    sdl::forgetEndSignals();
    return showErrorBox(message, sdl::endSignalNotice()) != ErrorBoxEnd::Unavailable;
}

} // namespace

} // namespace platform

namespace platform::sdl {

std::unique_ptr<Screen> makeScreen()
{
    return std::make_unique<SdlScreen>();
}

} // namespace platform::sdl
