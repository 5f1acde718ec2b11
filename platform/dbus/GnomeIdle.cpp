/*
 * Follows GNOME's idle time through the Mutter idle monitor on the session bus, using sd-bus. The
 * monitor's constructor opens the user bus and keeps the connection only if the monitor's name has
 * an owner. startSource moves that connection into a GnomeIdleSource. The source subscribes to
 * WatchFired and adds an idle watch for the timeout. Each idle firing adds a one-shot user-active
 * watch. watchFired queues Idle and Active events as signals are processed, and dispatch hands
 * them to the caller. Destroying the source drops the signal slot and removes any watch still
 * registered.
 */
#include "platform/dbus/GnomeIdle.h"

#include "idle/IdleSource.h"
#include "idle/Say.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <vector>

namespace platform::dbus {

namespace {

const char* const monitorName = "org.gnome.Mutter.IdleMonitor";
const char* const monitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
const char* const monitorInterface = "org.gnome.Mutter.IdleMonitor";

} // namespace

struct GnomeIdleMonitor::Connection {
    // Null when the bus could not be opened. Pending messages are flushed before the connection
    // closes.
    sd_bus* bus = nullptr;

    ~Connection()
    {
        if (bus)
            sd_bus_flush_close_unref(bus);
    }
};

namespace {

class GnomeIdleSource final : public idle::IdleSource {
public:
    GnomeIdleSource(std::unique_ptr<GnomeIdleMonitor::Connection> connection, std::chrono::seconds timeout)
        : m_connection(std::move(connection))
        , m_timeout(timeout)
    {
    }

    ~GnomeIdleSource() override
    {
        if (m_signal)
            sd_bus_slot_unref(m_signal);
        // A zero id means no watch was registered, because call returns 0 on refusal.
        for (uint32_t watch : { m_idleWatch, m_activeWatch })
            if (watch)
                sd_bus_call_method(m_connection->bus, monitorName, monitorPath, monitorInterface, "RemoveWatch",
                    nullptr, nullptr, "u", watch);
    }

    bool start()
    {
        sd_bus* bus = m_connection->bus;
        // The signal match is registered before any watch is added. If the match fails, no watch
        // is created.
        if (sd_bus_match_signal(bus, &m_signal, monitorName, monitorPath, monitorInterface, "WatchFired", watchFired, this) < 0)
            return false;
        // Example: 300 s becomes 300000 ms. The multiplication is done in 64 bits.
        const uint64_t milliseconds = static_cast<uint64_t>(m_timeout.count()) * 1000;
        m_idleWatch = call("AddIdleWatch", milliseconds);
        return m_idleWatch != 0;
    }

    std::chrono::seconds counts() const override { return m_timeout; }
    int descriptor() const override { return sd_bus_get_fd(m_connection->bus); }

    bool dispatch(std::vector<idle::IdleEvent>& events) override
    {
        int processed = 0;
        // sd_bus_process returns a positive value while it handled something, 0 when the queue is
        // drained, and a negative value on failure. The loop runs until it stops returning
        // positive. A final value of 0 or more means the connection still works.
        while ((processed = sd_bus_process(m_connection->bus, nullptr)) > 0) {
        }
        // Events that watchFired queued during processing are appended in the order they fired.
        events.insert(events.end(), m_events.begin(), m_events.end());
        m_events.clear();
        return processed >= 0;
    }

    void simulateActivity() override
    {
        // On GNOME the applications' SimulateUserActivity goes to GNOME's
        // own org.freedesktop.ScreenSaver and seldom reaches the daemon.
        // Only a mutter started for debugging (MUTTER_DEBUG_RESET_IDLETIME=1)
        // takes ResetIdletime; any other refuses it, and nothing changes.
        sd_bus_call_method(m_connection->bus, monitorName, monitorPath, monitorInterface, "ResetIdletime", nullptr,
            nullptr, "");
    }

private:
    uint32_t call(const char* method, uint64_t milliseconds = 0)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // AddIdleWatch takes a uint64 ("t") argument. The other methods called here take none.
        const int result = std::strcmp(method, "AddIdleWatch") == 0
            ? sd_bus_call_method(m_connection->bus, monitorName, monitorPath, monitorInterface, method, &error, &reply, "t", milliseconds)
            : sd_bus_call_method(m_connection->bus, monitorName, monitorPath, monitorInterface, method, &error, &reply, "");
        uint32_t id = 0;
        // When the error carries no message, the cause is the errno that the negative result
        // encodes.
        if (result < 0)
            idle::say(std::string("GNOME's idle monitor refused ") + method + ": "
                + (error.message ? error.message : std::strerror(-result)));
        else
            sd_bus_message_read(reply, "u", &id);
        // Reply and error are released on both paths. On refusal the id stays 0.
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return id;
    }

    static int watchFired(sd_bus_message* message, void* data, sd_bus_error*)
    {
        auto* self = static_cast<GnomeIdleSource*>(data);
        uint32_t id = 0;
        if (sd_bus_message_read(message, "u", &id) < 0)
            return 0;
        if (id == self->m_idleWatch) {
            self->m_events.push_back(idle::IdleEvent::Idle);
            // The user-active watch fires only once: it is added anew each
            // time the desktop goes idle.
            if (!self->m_activeWatch)
                self->m_activeWatch = self->call("AddUserActiveWatch");
        } else if (id == self->m_activeWatch) {
            // Clearing the id lets the next Idle firing add a fresh active watch.
            self->m_activeWatch = 0;
            self->m_events.push_back(idle::IdleEvent::Active);
        }
        return 0;
    }

    std::unique_ptr<GnomeIdleMonitor::Connection> m_connection;
    std::chrono::seconds m_timeout;
    sd_bus_slot* m_signal = nullptr;
    uint32_t m_idleWatch = 0;
    uint32_t m_activeWatch = 0;
    std::vector<idle::IdleEvent> m_events;
};

} // namespace

GnomeIdleMonitor::GnomeIdleMonitor()
{
    auto connection = std::make_unique<Connection>();
    // On failure the connection is discarded, and answers() reports false.
    if (sd_bus_open_user(&connection->bus) < 0) {
        connection->bus = nullptr;
        return;
    }
    int has = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // NameHasOwner asks the bus whether any client owns the monitor's name. If the call fails, has
    // stays 0.
    const int result = sd_bus_call_method(connection->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", monitorName);
    if (result >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (has)
        m_connection = std::move(connection);
}

GnomeIdleMonitor::~GnomeIdleMonitor() = default;

bool GnomeIdleMonitor::answers() const
{
    return m_connection != nullptr;
}

std::unique_ptr<idle::IdleSource> GnomeIdleMonitor::startSource(std::chrono::seconds timeout)
{
    // The connection moves into the source, so answers() is false afterwards. If start fails, the
    // connection is closed along with the discarded source.
    auto source = std::make_unique<GnomeIdleSource>(std::move(m_connection), timeout);
    if (!source->start())
        return nullptr;
    return source;
}

} // namespace platform::dbus
