#pragma once

#include <memory>
#include <string>

namespace platform {
class Screen;
}

namespace platform::x11 {

// The screen of the running X server, straight on XCB.
std::unique_ptr<Screen> makeScreen();

// Whether the X server that DISPLAY names lets this program in; if not,
// why, as the saver's own "cannot be opened" message gives it.
bool serverAnswers(std::string* why);

// Puts the desktop back as a saver that died with its guardian left it,
// from the records such savers left under $XDG_RUNTIME_DIR for this
// display. Every start of the program calls it first, in either mode; with
// no such record it costs a look into one folder.
void recoverDesktop();

} // namespace platform::x11
