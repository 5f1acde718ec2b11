#pragma once

#include <memory>

namespace platform {
class Screen;
}

namespace platform::x11 {

// The screen of the running X server, straight on XCB.
std::unique_ptr<Screen> makeScreen();

// Puts the desktop back as a saver that died with its guardian left it,
// from the records such savers left under $XDG_RUNTIME_DIR for this
// display. Every start of the program calls it first, in either mode; with
// no such record it costs a look into one folder.
void recoverDesktop();

} // namespace platform::x11
