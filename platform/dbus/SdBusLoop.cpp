/*
 * Shared sd-bus helpers for the session and system connections: the loop side turns a connection's
 * needs into poll() events and a deadline and drains its queue, and the setup side opens a bus,
 * asks the bus daemon whether a name has an owner and builds the match for that name's owner
 * changes.
 */
#include "platform/dbus/SdBusLoop.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>

namespace platform::dbus {

short pollEvents(sd_bus* bus)
{
    const int events = sd_bus_get_events(bus);
    // An error from sd-bus gives 0, so the loop waits on no event for this connection.
    return events < 0 ? 0 : static_cast<short>(events);
}

std::optional<idle::TimePoint> processDeadline(sd_bus* bus)
{
    std::uint64_t usec = 0;
    // UINT64_MAX is how sd-bus says it needs no wake-up by any time.
    if (sd_bus_get_timeout(bus, &usec) < 0 || usec == UINT64_MAX)
        return std::nullopt;
    // sd-bus counts on CLOCK_MONOTONIC, as steady_clock does on Linux.
    return idle::TimePoint(std::chrono::microseconds(usec));
}

bool processAll(sd_bus* bus)
{
    int processed = 0;
    // Each pass handles one message or task; 0 means nothing is left, and below 0 means the
    // connection failed.
    while ((processed = sd_bus_process(bus, nullptr)) > 0) {
    }
    return processed >= 0;
}

sd_bus* openBus(int (*open)(sd_bus**))
{
    sd_bus* bus = nullptr;
    if (open(&bus) < 0)
        return nullptr;
    // Opening only starts the connection; a bus that is not there shows
    // once the connection waits for its name on it.
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

bool hasOwner(sd_bus* bus, const char* name)
{
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", name)
        >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    return has != 0;
}

std::string ownerChangedMatch(const char* name)
{
    return std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='")
        + name + "'";
}

} // namespace platform::dbus
