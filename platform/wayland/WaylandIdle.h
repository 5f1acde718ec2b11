#pragma once

#include <optional>

namespace platform::wayland {

// The idle protocols the session's compositor offers.
struct IdleProtocols {
    bool extIdleNotifier = false;
    bool kdeIdle = false;
};

// Asks the compositor the saver would take (WAYLAND_DISPLAY, or the default
// socket) which idle protocols it offers. Nothing if no compositor answers.
std::optional<IdleProtocols> probeIdleProtocols();

} // namespace platform::wayland
