#pragma once

#include "idle/Bus.h"

#include <memory>

namespace platform::dbus {

// logind's inhibitors, on the system bus: while "idle" is in its
// BlockInhibited, the daemon holds one inhibit for them all. logind may
// come and go on the bus; while it is away, it holds nothing.
class LogindInhibits : public idle::BusConnection {
public:
    // The system bus, or null where there is none to reach: a machine
    // without one has no logind either, and the daemon runs without it.
    static std::unique_ptr<LogindInhibits> connect();
};

} // namespace platform::dbus
