#pragma once

#include <chrono>
#include <memory>

namespace idle {
class IdleSource;
}

namespace platform::dbus {

// GNOME's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor),
// on X11 and Wayland alike: GNOME's Wayland compositor offers no idle
// protocol of its own.
class GnomeIdleMonitor {
public:
    // Asks the session bus whether the monitor answers there.
    GnomeIdleMonitor();
    ~GnomeIdleMonitor();
    GnomeIdleMonitor(const GnomeIdleMonitor&) = delete;
    GnomeIdleMonitor& operator=(const GnomeIdleMonitor&) = delete;

    bool answers() const;

    // Watches for the idle time. Null if the monitor refuses the watch.
    std::unique_ptr<idle::IdleSource> startSource(std::chrono::seconds timeout);

    // The connection, which the source takes over.
    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace platform::dbus
