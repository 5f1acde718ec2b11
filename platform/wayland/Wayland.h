#pragma once

#include <memory>
#include <string>

namespace platform {
class Screen;
}

namespace platform::wayland {

// The screen of the session's Wayland compositor: the one WAYLAND_DISPLAY
// (or WAYLAND_SOCKET) names, or else the default socket in
// XDG_RUNTIME_DIR. Null if no compositor is there, or if one took the
// connection but did not answer within two seconds: then silent says so.
// An end signal during that wait ends the program (TApplication::Halt).
std::unique_ptr<Screen> connectScreen(std::string* silent = nullptr);

// Whether a Wayland compositor is there and answers within two seconds;
// if not, why. An end signal ends the wait at once, left waiting.
bool compositorAnswers(std::string* why);

} // namespace platform::wayland
