/*
 * Turns the registry's announcements into the objects the saver binds, one per kind, at the lower
 * of the offered version and the version the listeners know. bindGlobal is called for each
 * announced global and fills the shared Globals. missingGlobals then checks only the four required
 * kinds and builds a message naming those still null. destroyGlobals releases whatever was bound,
 * the registry last, and clears the struct.
 */
#include "platform/wayland/Globals.h"

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

namespace platform::wayland {

namespace {

// The compositor pings xdg_wm_base clients to learn whether they still respond; answering each
// ping with pong keeps the saver's windows from being treated as hung.
const xdg_wm_base_listener WmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// This casts the untyped proxy that wl_registry_bind returns to the protocol's own type.
template <class Global>
Global* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t version)
{
    return static_cast<Global*>(wl_registry_bind(registry, name, &interface, version));
}

} // namespace

bool bindGlobal(Globals& globals, std::uint32_t name, const std::string& kind, std::uint32_t version)
{
    wl_registry* registry = globals.registry;
    // Only the first announcement of a kind is bound. A second one fails every test, including the
    // gtk_shell1 one, and so returns false like an unknown global.
    if (kind == wl_compositor_interface.name && !globals.compositor) {
        // An offer of version 6 binds version 4, and an offer of 3 binds 3; the version is kept
        // for the code that creates surfaces.
        globals.compositorVersion = bound(version, 4);
        globals.compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, globals.compositorVersion);
    } else if (kind == wl_shm_interface.name && !globals.shm) {
        globals.shm = bind<wl_shm>(registry, name, wl_shm_interface, 1);
    } else if (kind == xdg_wm_base_interface.name && !globals.wmBase) {
        globals.wmBase
            = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, bound(version, xdg_wm_base_interface.version));
        // The listener is added at once, so that a ping arriving with the next events is already
        // answered.
        xdg_wm_base_add_listener(globals.wmBase, &WmBaseListener, nullptr);
    } else if (kind == wp_viewporter_interface.name && !globals.viewporter) {
        globals.viewporter = bind<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
    } else if (kind == zxdg_output_manager_v1_interface.name && !globals.outputManager) {
        // The second version still ends each description with its own done.
        globals.outputManager
            = bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, bound(version, 2));
    } else if (kind == zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name && !globals.shortcutsInhibitManager) {
        globals.shortcutsInhibitManager = bind<zwp_keyboard_shortcuts_inhibit_manager_v1>(
            registry, name, zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1);
    } else if (kind == "gtk_shell1") {
        globals.gnome = true;
    } else {
        return false;
    }
    return true;
}

std::string missingGlobals(const Globals& globals)
{
    std::string missing;
    // Names are joined with commas: with wl_shm and wp_viewporter absent, the list reads "wl_shm,
    // wp_viewporter (viewporter)".
    auto need = [&](const void* global, const char* name) {
        if (!global)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    need(globals.compositor, "wl_compositor");
    need(globals.shm, "wl_shm");
    need(globals.wmBase, "xdg_wm_base (xdg-shell)");
    need(globals.viewporter, "wp_viewporter (viewporter)");
    // The output manager and the shortcuts inhibitor are optional, so they never make the saver
    // fail.
    if (missing.empty())
        return {};
    return "The display cannot be opened: the Wayland compositor does not offer " + missing
        + ", which the saver needs to cover the screen";
}

void destroyGlobals(Globals& globals)
{
    // Every object bound from the registry is destroyed before the registry itself.
    if (globals.shortcutsInhibitManager)
        zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(globals.shortcutsInhibitManager);
    if (globals.outputManager)
        zxdg_output_manager_v1_destroy(globals.outputManager);
    if (globals.viewporter)
        wp_viewporter_destroy(globals.viewporter);
    if (globals.wmBase)
        xdg_wm_base_destroy(globals.wmBase);
    if (globals.shm)
        wl_shm_destroy(globals.shm);
    if (globals.compositor)
        wl_compositor_destroy(globals.compositor);
    if (globals.registry)
        wl_registry_destroy(globals.registry);
    // Resetting leaves null pointers and gnome false, so a second call destroys nothing and a new
    // registry binds from scratch.
    globals = {};
}

} // namespace platform::wayland
