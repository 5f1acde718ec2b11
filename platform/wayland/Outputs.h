#pragma once

#include "platform/wayland/OutputLayout.h"
#include "platform/wayland/Globals.h"
#include "platform/wayland/ShmBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_output;
struct wl_surface;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct zwp_keyboard_shortcuts_inhibitor_v1;
struct zxdg_output_v1;

namespace platform::wayland {

// An output as the compositor describes it. A description arrives in parts
// and holds from the done event that ends it.
struct Output {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t transform = 0; // WL_OUTPUT_TRANSFORM_NORMAL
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
class Outputs;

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
    Outputs* owner = nullptr;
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

// What the outputs and their windows tell the rest of the screen.
class OutputEvents {
public:
    virtual ~OutputEvents() = default;
    // A window was made and is about to ask for its first configure.
    virtual void windowMade(Window& window) = 0;
    // A window is about to be destroyed.
    virtual void windowGoing(Window& window) = 0;
    // The picture's window went or was replaced: a frame on its way to it
    // will never be reported shown.
    virtual void pictureLeft() = 0;
    // Whether any of the saver's windows has the compositor's focus, as
    // far as that can be told.
    virtual void activationChanged(bool active) = 0;
    // The outputs or the windows changed: the compositor may have shown
    // its own cursor again.
    virtual void cursorMayShow() = 0;
    virtual void closeRequested() = 0;
};

// The outputs, as the registry announces them, and the saver's windows
// over them: the picture's on one output, a black cover on every other.
class Outputs {
public:
    Outputs(const Globals& globals, OutputEvents& events)
        : m_globals(globals)
        , m_events(events)
    {
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // What every window is made with: its title, and its size where the
    // compositor leaves the choice to it.
    void setWindowLook(const std::string& caption, int width, int height);

    void add(std::uint32_t name, std::uint32_t version);
    // True if name was an output's.
    bool removeNamed(std::uint32_t name);
    void removeAll();
    // The logical description, for outputs announced before xdg-output.
    void describeLogically();

    const std::vector<std::unique_ptr<Output>>& outputs() const { return m_outputs; }
    const std::vector<std::unique_ptr<Window>>& windows() const { return m_windows; }
    Window* windowOf(const wl_surface* surface) const;
    // Every window is a black cover but this one.
    Window* picture() const { return m_picture; }
    // The output the compositor put the picture's window on.
    Output* pictureOutput() const { return m_pictureOutput; }
    Output* outputOf(const Window& window) const;

    // The picture's window, on the output the compositor chooses for a
    // full-screen window that names none (fullScreen), or at its own size.
    Window* makePicture(bool fullScreen);
    // Where the compositor did not say which output holds the picture's
    // window: the output its size fits, or the first one.
    void notePictureOutput();
    void destroyWindows();
    void destroyCovers();
    // Without a display the picture's window stays, black, at its own size.
    void pictureToOwnSize();
    void releaseBlack() { m_black.reset(); }

    // The steps that bring the windows in line with the outputs while the
    // display is taken, in this order.
    void renewIfOutputWent();
    void followPicture();
    void dropCoversUnderPicture();
    void coverBareOutputs();
    void retireReplacedOnceShown();

    // What the listeners report.
    void windowConfigured(Window& window);
    void closeRequested() { m_events.closeRequested(); }

private:
    Window* makeWindow(Output* target, bool fullScreen);
    void destroyWindow(Window* window);
    void remove(Output& output);
    void describeLogically(Output& output);
    void attachBlack(Window& window);
    void updateActivation();

    const Globals& m_globals;
    OutputEvents& m_events;
    std::string m_caption;
    int m_clientWidth = 0;
    int m_clientHeight = 0;

    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<std::unique_ptr<Window>> m_windows;
    Window* m_picture = nullptr;
    Output* m_pictureOutput = nullptr;
    // An output went: the windows are made anew.
    bool m_renew = false;
    // One black pixel that every cover shows.
    std::unique_ptr<ShmBuffer> m_black;
    bool m_everActivated = false;
    bool m_active = true;
};

} // namespace platform::wayland
