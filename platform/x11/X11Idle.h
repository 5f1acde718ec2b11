#pragma once

#include <chrono>
#include <memory>

namespace idle {
class IdleSource;
}

namespace platform::x11 {

// The idle daemon's source on X11: the server's own screen-saver timer,
// heard through MIT-SCREEN-SAVER's notify events. Those carry what video
// players do to keep the screen on (XScreenSaverSuspend, and the resets of
// XResetScreenSaver), which the server's idle counter does not.
class IdleConnection {
public:
    // Connects to the server DISPLAY names.
    IdleConnection();
    ~IdleConnection();
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    bool connected() const;
    bool hasScreenSaverExtension() const;

    // Sets the server's timer to the idle time, with blanking not
    // preferred so that the server itself draws nothing, and starts the
    // count from now. The source puts the server's settings back as they
    // were when it is let go.
    std::unique_ptr<idle::IdleSource> startSource(std::chrono::seconds timeout);

    // The connection, which the source takes over.
    struct Server;

private:
    std::unique_ptr<Server> m_server;
};

} // namespace platform::x11
