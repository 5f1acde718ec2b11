#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace idle {

// Where the idle time comes from.
enum class Source {
    GnomeIdleMonitor,
    WaylandExtIdleNotifier,
    WaylandKdeIdle,
    X11ScreenSaver,
};

// What the daemon found in the session at its start.
struct SessionFacts {
    // GNOME's org.gnome.Mutter.IdleMonitor answers on the session bus.
    bool gnomeIdleMonitor = false;
    // A Wayland compositor answers, by the rule the saver uses, and which
    // idle protocols it offers.
    bool waylandCompositor = false;
    bool extIdleNotifier = false;
    bool kdeIdle = false;
    // An X server answers on DISPLAY, and whether it has MIT-SCREEN-SAVER.
    bool x11Display = false;
    bool x11ScreenSaver = false;
    // A Wayland compositor took the connection and did not answer in time.
    bool waylandSilent = false;
};

struct SourceChoice {
    std::optional<Source> source;
    // Why there is none, as a line for the user.
    std::string problem;
};

// GNOME first, on either windowing system; then Wayland, whenever a
// compositor answers; X11 only where none does. Inside a Wayland session
// the answer is never X11: XWayland has no MIT-SCREEN-SAVER, and the idle
// counter it does have does not see Wayland input.
SourceChoice chooseSource(const SessionFacts& facts);

// The source as the daemon names it on standard error.
std::string_view sourceName(Source source);

} // namespace idle
