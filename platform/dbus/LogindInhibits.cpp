#include "platform/dbus/LogindInhibits.h"

#include "idle/Logind.h"
#include "platform/dbus/SdBusLoop.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform::dbus {

namespace {

const char* const logindName = "org.freedesktop.login1";
const char* const logindPath = "/org/freedesktop/login1";
const char* const managerInterface = "org.freedesktop.login1.Manager";
const char* const blockInhibited = "BlockInhibited";

// logind sends BlockInhibited in PropertiesChanged, with its new value,
// whenever an inhibitor that blocks starts or stops; a service may also
// only name a property as invalidated, and then it is read anew.
const char* const propertiesChangedMatch = "type='signal',sender='org.freedesktop.login1',"
                                           "path='/org/freedesktop/login1',"
                                           "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                           "arg0='org.freedesktop.login1.Manager'";

class SdLogindInhibits final : public LogindInhibits {
public:
    explicit SdLogindInhibits(sd_bus* bus)
        : m_bus(bus)
    {
    }

    ~SdLogindInhibits() override { sd_bus_flush_close_unref(m_bus); }

    void serve(idle::Control& control) override
    {
        m_control = &control;
        // A system bus that refuses the matches leaves the daemon as it
        // would be without logind: nothing to follow, nothing to say.
        if (sd_bus_add_match(m_bus, nullptr, propertiesChangedMatch, propertiesChanged, this) < 0
            || sd_bus_add_match(m_bus, nullptr, ownerChangedMatch(logindName).c_str(), ownerChanged, this) < 0)
            return;
        // Asked after the matches, so that a logind that starts meanwhile
        // is not missed.
        if (hasOwner(m_bus, logindName))
            read();
    }

    int descriptor() const override { return sd_bus_get_fd(m_bus); }

    short events() const override { return pollEvents(m_bus); }
    std::optional<idle::TimePoint> deadline() const override { return processDeadline(m_bus); }

    bool process() override
    {
        const bool alive = processAll(m_bus);
        if (!alive && m_control)
            report(std::nullopt);
        return alive;
    }

private:

    // Reads BlockInhibited anew; a logind that does not answer holds
    // nothing.
    void read()
    {
        char* value = nullptr;
        if (sd_bus_get_property_string(m_bus, logindName, logindPath, managerInterface, blockInhibited, nullptr, &value)
            < 0) {
            report(std::nullopt);
            return;
        }
        const std::string what = value;
        std::free(value);
        report(what);
    }

    // Who holds the idle inhibitors and why, for --status.
    std::vector<idle::LogindInhibitor> inhibitors()
    {
        std::vector<idle::LogindInhibitor> list;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(m_bus, logindName, logindPath, managerInterface, "ListInhibitors", nullptr, &reply, "")
            < 0)
            return list;
        if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") > 0) {
            const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
            uint32_t uid = 0, pid = 0;
            while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
                list.push_back({ what, who, why, mode });
        }
        sd_bus_message_unref(reply);
        return list;
    }

    // BlockInhibited's value, or nothing where logind is not there.
    void report(const std::optional<std::string>& what)
    {
        const bool held = what && idle::blocksIdle(*what);
        m_control->desktopInhibits(logindName, "logind", held ? idle::logindReason(inhibitors()) : std::string(), held);
    }

    static int propertiesChanged(sd_bus_message* message, void* data, sd_bus_error*)
    {
        auto* self = static_cast<SdLogindInhibits*>(data);
        const char* interface = nullptr;
        if (sd_bus_message_read(message, "s", &interface) < 0 || std::strcmp(interface, managerInterface) != 0)
            return 0;
        std::optional<std::string> value;
        bool invalidated = false;
        if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
            return 0;
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (sd_bus_message_read(message, "s", &name) < 0)
                return 0;
            const char* text = nullptr;
            if (std::strcmp(name, blockInhibited) == 0 && sd_bus_message_read(message, "v", "s", &text) >= 0)
                value = text;
            else if (sd_bus_message_skip(message, "v") < 0)
                return 0;
            sd_bus_message_exit_container(message);
        }
        sd_bus_message_exit_container(message);
        char** names = nullptr;
        if (sd_bus_message_read_strv(message, &names) >= 0) {
            for (char** name = names; name && *name; ++name)
                invalidated = invalidated || std::strcmp(*name, blockInhibited) == 0;
            for (char** name = names; name && *name; ++name)
                std::free(*name);
            std::free(names);
        }
        if (value)
            self->report(value);
        else if (invalidated)
            self->read();
        return 0;
    }

    static int ownerChanged(sd_bus_message* message, void* data, sd_bus_error*)
    {
        auto* self = static_cast<SdLogindInhibits*>(data);
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
            return 0;
        // A logind that restarted may hold other inhibitors than the one
        // before: its successor is asked at once.
        if (*newOwner)
            self->read();
        else
            self->report(std::nullopt);
        return 0;
    }

    sd_bus* m_bus;
    idle::Control* m_control = nullptr;
};

} // namespace

std::unique_ptr<LogindInhibits> LogindInhibits::connect()
{
    sd_bus* bus = openBus(sd_bus_open_system);
    return bus ? std::make_unique<SdLogindInhibits>(bus) : nullptr;
}

} // namespace platform::dbus
