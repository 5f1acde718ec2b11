#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace idle {
class IdleSource;
}

namespace platform::x11 {

// The idle daemon's source on X11: the server's own screen-saver timer,
// heard through MIT-SCREEN-SAVER's notify events. Those carry what video
// players do to keep the screen on (XScreenSaverSuspend, and the resets of
// XResetScreenSaver), which the server's idle counter does not.
//
// It lives in a module of its own, loaded only where the daemon watches an
// X server: in a Wayland session the daemon, which runs for the whole
// session, never maps XCB and the libraries it brings.
class IdleConnection {
public:
    virtual ~IdleConnection() = default;

    virtual bool connected() const = 0;
    virtual bool hasScreenSaverExtension() const = 0;

    // Sets the server's timer to the idle time, with blanking not
    // preferred so that the server itself draws nothing, and starts the
    // count from now. The source puts the server's settings back as they
    // were when it is let go.
    virtual std::unique_ptr<idle::IdleSource> startSource(std::chrono::seconds timeout) = 0;
};

// Loads the module and connects to the server DISPLAY names; null, with
// why, if the module cannot be loaded.
std::unique_ptr<IdleConnection> connectIdle(std::string& why);

// Where the module is looked for: beside the executable (a build tree), then
// in the library folder that an installation puts it in.
std::string installedIdleModule();

} // namespace platform::x11

// What the module exports: a new connection to DISPLAY's server, which the
// caller owns.
extern "C" {
using VantalineX11IdleFunction = platform::x11::IdleConnection* (*)();
}
#define VANTALINE_X11_IDLE_SYMBOL "vantaline_x11_idle"
