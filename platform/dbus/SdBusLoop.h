#pragma once

#include "idle/IdleCycle.h"

#include <optional>
#include <string>

struct sd_bus;

namespace platform::dbus {

// What the daemon's loop needs of an sd-bus connection (BusConnection),
// the same for the session bus and the system bus: the poll() events to
// wait for, by when it must be processed at the latest, and its processing
// until nothing is left; false once the connection is gone.
short pollEvents(sd_bus* bus);
std::optional<idle::TimePoint> processDeadline(sd_bus* bus);
bool processAll(sd_bus* bus);

// What both connections do alike: a bus opened with open (sd_bus_open_user
// or sd_bus_open_system) and there, or null; whether a name has an owner
// on the bus; and the match for the changes of a name's owner.
sd_bus* openBus(int (*open)(sd_bus**));
bool hasOwner(sd_bus* bus, const char* name);
std::string ownerChangedMatch(const char* name);

} // namespace platform::dbus
