#include "platform/dbus/SdBusLoop.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>

namespace platform::dbus {

short pollEvents(sd_bus* bus)
{
    const int events = sd_bus_get_events(bus);
    return events < 0 ? 0 : static_cast<short>(events);
}

std::optional<idle::TimePoint> processDeadline(sd_bus* bus)
{
    std::uint64_t usec = 0;
    if (sd_bus_get_timeout(bus, &usec) < 0 || usec == UINT64_MAX)
        return std::nullopt;
    // sd-bus counts on CLOCK_MONOTONIC, as steady_clock does on Linux.
    return idle::TimePoint(std::chrono::microseconds(usec));
}

bool processAll(sd_bus* bus)
{
    int processed = 0;
    while ((processed = sd_bus_process(bus, nullptr)) > 0) {
    }
    return processed >= 0;
}

} // namespace platform::dbus
