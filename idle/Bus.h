#pragma once

#include "idle/IdleCycle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace idle {

// What the session bus asks of the daemon: the applications' inhibits, and
// the user's own commands.
class Control {
public:
    virtual ~Control() = default;

    // Never 0.
    virtual std::uint32_t inhibit(const std::string& caller, const std::string& application, const std::string& reason) = 0;
    // False if this caller holds no inhibit with this cookie.
    virtual bool uninhibit(const std::string& caller, std::uint32_t cookie) = 0;
    // The caller left the bus, or died: its inhibits go with it.
    virtual void callerGone(const std::string& caller) = 0;
    // False if the daemon was paused already, or not paused.
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual std::string status() = 0;
    // Whether the saver runs, and for how long.
    virtual bool saverActive() = 0;
    virtual std::uint32_t saverActiveSeconds() = 0;
    // An application asks for the desktop to count as used just now.
    virtual void simulateUserActivity() = 0;
    // Whether a desktop's own service, which gathers the applications'
    // inhibits itself (GNOME's session, KDE's power management, logind),
    // holds any that keep the screen on. holder names the service on the
    // bus; a new reason while it holds one replaces the old.
    virtual void desktopInhibits(const std::string& holder, const std::string& service, const std::string& reason, bool held) = 0;
};

// A bus connection, as the daemon's loop sees it.
class BusConnection {
public:
    virtual ~BusConnection() = default;

    // Starts the connection's work (the daemon's objects, the services it
    // follows), reporting through control from now on.
    virtual void serve(Control& control) = 0;
    virtual int descriptor() const = 0;
    // The poll() events to wait for, and by when the bus must be processed
    // at the latest.
    virtual short events() const = 0;
    virtual std::optional<TimePoint> deadline() const = 0;
    // Handles whatever has come; false once the bus is gone.
    virtual bool process() = 0;
};

// The daemon's connection to the session bus.
class Bus : public BusConnection {
public:
    // Tells the bus's listeners that the saver started or ended.
    virtual void saverActiveChanged(bool active) = 0;
};

} // namespace idle
