/*
 * Opens a short-lived connection to the compositor to see which idle protocols it announces, binds
 * nothing, and disconnects. The result is nothing when no compositor accepts the connection or its
 * registry never answers.
 */
#include "platform/wayland/WaylandIdle.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstring>

namespace platform::wayland {

namespace {

void quietLog(const char*, va_list) { }

// The callback only sets a flag for each protocol name; all other globals are ignored.
void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    auto* offered = static_cast<IdleProtocols*>(data);
    if (std::strcmp(interface, "ext_idle_notifier_v1") == 0)
        offered->extIdleNotifier = true;
    else if (std::strcmp(interface, "org_kde_kwin_idle") == 0)
        offered->kdeIdle = true;
}

void globalRemove(void*, wl_registry*, uint32_t) { }

const wl_registry_listener registryListener = { global, globalRemove };

} // namespace

std::optional<IdleProtocols> probeIdleProtocols()
{
    // Without a compositor libwayland may say so on standard error; here
    // that only means the session is not a Wayland one.
    wl_log_set_handler_client(quietLog);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    IdleProtocols offered;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &offered);
    // One round trip makes the compositor send its registry's initial globals, so every flag is
    // set before the connection closes.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        return std::nullopt;
    return offered;
}

} // namespace platform::wayland
