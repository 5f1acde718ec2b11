#pragma once

#include <memory>

namespace platform {
class Screen;
}

namespace platform::wayland {

// The screen of the session's Wayland compositor: the one WAYLAND_DISPLAY
// (or WAYLAND_SOCKET) names, or else the default socket in
// XDG_RUNTIME_DIR. Null if no compositor answers there.
std::unique_ptr<Screen> connectScreen();

} // namespace platform::wayland
