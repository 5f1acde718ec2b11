#pragma once

#include "idle/Bus.h"

#include <memory>
#include <string_view>

namespace platform::dbus {

// The bus name of the daemon's own, which also tells a second copy that the
// first one runs.
inline constexpr const char* daemonName = "org.vantaline.Idle";

class SessionBus : public idle::Bus {
public:
    // The session bus, or null if there is none to reach.
    static std::unique_ptr<SessionBus> connect();

    // Takes the daemon's own bus name; false if another copy has it.
    virtual bool claimDaemonName() = 0;
};

// --status, --pause and --resume: asks the running daemon, writes its
// answer, and gives the exit status (1 where no daemon answers).
int askDaemon(std::string_view method);

} // namespace platform::dbus
