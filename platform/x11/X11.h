#pragma once

#include <memory>

namespace platform {
class Screen;
}

namespace platform::x11 {

// Makes the X11 back-end, straight on XCB, the back-end of full-screen
// windows.
void install();

// The screen of the running X server.
std::unique_ptr<Screen> makeScreen();

// Puts the desktop back as a saver that died with its guardian left it,
// from the records such savers left under $XDG_RUNTIME_DIR for this
// display. Every start of the program calls it first, in either mode; with
// no such record it costs a look into one folder.
void recoverDesktop();

} // namespace platform::x11
