#pragma once

#include "idle/IdleCycle.h"

#include <optional>

struct sd_bus;

namespace platform::dbus {

// What the daemon's loop needs of an sd-bus connection (BusConnection),
// the same for the session bus and the system bus: the poll() events to
// wait for, by when it must be processed at the latest, and its processing
// until nothing is left; false once the connection is gone.
short pollEvents(sd_bus* bus);
std::optional<idle::TimePoint> processDeadline(sd_bus* bus);
bool processAll(sd_bus* bus);

} // namespace platform::dbus
