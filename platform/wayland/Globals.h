#pragma once

#include <cstdint>
#include <string>

struct wl_compositor;
struct wl_registry;
struct wl_shm;
struct wp_viewporter;
struct xdg_wm_base;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;
struct zxdg_output_manager_v1;

namespace platform::wayland {

// The compositor's globals the saver binds, as the registry announced
// them. The screen owns them; the outputs, the seats and the frames only
// use them. Each is null until announced.
struct Globals {
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    // Optional: where the compositor lacks it (or ignores it), keys that it
    // binds never reach the saver.
    zwp_keyboard_shortcuts_inhibit_manager_v1* shortcutsInhibitManager = nullptr;
    // The compositor is GNOME's (mutter, the only one with gtk_shell1).
    bool gnome = false;
};

// The versions bound: what the listeners were written for, or the
// compositor's own if older.
inline std::uint32_t bound(std::uint32_t offered, std::uint32_t known)
{
    return offered < known ? offered : known;
}

// Binds the global the registry announced if it is one of those above and
// not bound yet; false if it is none of them.
bool bindGlobal(Globals& globals, std::uint32_t name, const std::string& kind, std::uint32_t version);

// Why the saver cannot cover the screen with what the compositor offers,
// or empty if it can.
std::string missingGlobals(const Globals& globals);

// Destroys every global bound, the registry last.
void destroyGlobals(Globals& globals);

} // namespace platform::wayland
