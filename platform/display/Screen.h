#pragma once

#include "platform/app/Exception.h"
#include "platform/display/DisplayMode.h"
#include "platform/display/Keys.h"
#include "platform/gfx/Surface.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

class EventSource;

// Thrown by Screen::open where another saver holds the display: the run
// ends at once, with success, having touched nothing. An idle launcher
// that fires twice is no fault.
class DisplayTaken : public Exception {
public:
    using Exception::Exception;
};

class DisplayClaim;

// Claims the display for this saver (see DisplayClaim), key naming it as
// a file-name part and name as the user knows it. Throws DisplayTaken where
// another saver holds it; where there is no folder to hold the claim in,
// says so once and goes on without.
void claimForSaver(DisplayClaim& claim, const std::string& key, const std::string& name);

// What a screen reports about its window. The screen's event source calls
// these through the application's dispatch, one event at a time.
class ScreenEvents {
public:
    virtual ~ScreenEvents() = default;
    virtual void screenKeyDown(VirtualKey key) = 0;
    // A pointer position in the window's client coordinates.
    virtual void screenMouseMoved(int x, int y) = 0;
    // The system or the user asked the window to close.
    virtual void screenCloseRequested() = 0;
};

// Whether the surfaces a full-screen display presents through were made,
// and which could not be.
enum class SurfaceStatus {
    Made,
    PrimaryFailed, // the screen's own
    DrawingFailed, // the one a drawing surface is presented through
};

// The windowing system under a full-screen window: one window, the display
// it may take over, and the presentation of a drawing surface on it. A
// windowing back-end provides the real one; tests provide their own. Where
// a toolkit call fails, the screen reports its cause (reportCause) before
// returning the failure.
class Screen {
public:
    virtual ~Screen() = default;

    // Starts the windowing system and creates the window, not yet visible,
    // with the given client size at the system's default place. Throws
    // Exception if the windowing system cannot be started, DisplayTaken if
    // another saver runs on the display.
    virtual void open(const std::string& caption, int width, int height, ScreenEvents& events) = 0;
    virtual void show() = 0;
    // Hides the window and gives the screen back in the desktop's mode.
    virtual void hide() = 0;
    virtual EventSource& eventSource() = 0;

    // The modes the display lists.
    virtual std::vector<DisplayMode> modes() = 0;
    // Makes the window cover the screen in the given mode and shows it.
    // True only if the display really is in that mode afterwards.
    virtual bool enterFullScreen(const DisplayMode& mode) = 0;
    // Makes what a drawing surface of the given size is presented through.
    virtual SurfaceStatus makeSurfaces(int width, int height) = 0;
    // Copies the drawing surface over the whole screen, stretched in each
    // direction. False if the screen's surfaces were lost.
    virtual bool present(const Surface16& surface) = 0;
    // Whether a frame presented now would go out: false while the one
    // presented before is still on its way to the screen.
    virtual bool frameMayGo() = 0;
    // How soon, while a frame is on its way, frameMayGo is worth asking
    // again; nothing where the word that it is shown wakes the loop.
    virtual std::optional<int> frameAskAgainMs() const = 0;
    // Makes the lost surfaces again. False if they are still lost.
    virtual bool restore() = 0;
    // Releases the surfaces and returns the window and the display to how
    // they were before enterFullScreen.
    virtual void releaseDisplay() = 0;
};

} // namespace platform
