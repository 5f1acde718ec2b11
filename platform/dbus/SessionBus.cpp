/*
 * Serves the daemon on the session bus with sd-bus. SdBus puts the daemon's own Status, Pause and
 * Resume and the org.freedesktop.ScreenSaver methods on the bus, and turns each call into a call
 * on idle::Control. It also watches GNOME's and KDE's inhibit services and reports what they hold.
 * serve must run before the loop processes the bus, since every handler reaches the Control it
 * stores. Callers of Inhibit are tracked so that Control hears when one leaves the bus, and
 * askDaemon is the client side, used by a second run to ask the running daemon.
 */
#include "platform/dbus/SessionBus.h"

#include "idle/Say.h"
#include "platform/dbus/SdBusLoop.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace platform::dbus {

namespace {

const char* const screenSaverName = "org.freedesktop.ScreenSaver";
const char* const screenSaverInterface = "org.freedesktop.ScreenSaver";
// Firefox, VLC and xdg-screensaver call the first, Chromium the second.
const char* const screenSaverPaths[] = { "/ScreenSaver", "/org/freedesktop/ScreenSaver" };
const char* const daemonPath = "/org/vantaline/Idle";
const char* const daemonInterface = "org.vantaline.Idle";

class SdBus final : public SessionBus {
public:
    explicit SdBus(sd_bus* bus)
        : m_bus(bus)
    {
    }

    ~SdBus() override
    {
        // Each tracker is let go before the bus it was made on; flush_close_unref then sends what
        // is queued, closes the connection and drops it.
        for (auto& [name, watch] : m_callers)
            sd_bus_track_unref(watch.track);
        sd_bus_flush_close_unref(m_bus);
    }

    bool claimDaemonName() override
    {
        // Flags 0 neither queue nor replace: where another connection has the name, the request
        // fails and this gives false.
        return sd_bus_request_name(m_bus, daemonName, 0) >= 0;
    }

    void serve(idle::Control& control) override
    {
        // Stored before any object goes on the bus, since every method handler and desktop
        // callback goes through it.
        m_control = &control;
        // this is the userdata of both vtables, which the handlers get back through from().
        add(sd_bus_add_object_vtable(m_bus, nullptr, daemonPath, daemonInterface, daemonVtable, this));
        for (const char* path : screenSaverPaths)
            add(sd_bus_add_object_vtable(m_bus, nullptr, path, screenSaverInterface, screenSaverVtable, this));
        // Where a desktop's own service (GNOME's, KDE's) or another idle
        // daemon has the name, its callers are its own: the daemon runs on
        // without them.
        const int owned = sd_bus_request_name(m_bus, screenSaverName, 0);
        // -EEXIST means another connection owns the name, and with flags 0 this one is not queued
        // for it.
        if (owned == -EEXIST)
            idle::say(std::string("another program answers ") + screenSaverName
                + "; the inhibits sent there do not reach this daemon");
        else if (owned < 0)
            idle::say(std::string(screenSaverName) + " cannot be had: " + std::strerror(-owned));
        // GNOME and KDE answer org.freedesktop.ScreenSaver themselves, and
        // gather the inhibits sent there in a service of their own: the
        // daemon follows those.
        for (std::size_t i = 0; i < std::size(desktops); ++i) {
            const DesktopInhibits& desktop = desktops[i];
            // The watch, not the table entry, is the userdata of the matches: it carries both this
            // object and the desktop the signal is for. It lives in the object, so its address
            // holds as long as the object does, and the object closes the bus when it is
            // destroyed.
            m_desktopWatches[i] = { this, &desktop };
            add(sd_bus_match_signal(m_bus, nullptr, desktop.name, desktop.path, desktop.interface, desktop.changed,
                desktopChanged, &m_desktopWatches[i]));
            // Only entries that name a removal signal get a second match; KDE's entry has a single
            // signal for both cases.
            if (desktop.removed)
                add(sd_bus_match_signal(m_bus, nullptr, desktop.name, desktop.path, desktop.interface, desktop.removed,
                    desktopChanged, &m_desktopWatches[i]));
            // A service that dies or leaves takes its inhibits with it; one
            // that comes (again) is asked what it holds.
            add(sd_bus_add_match(m_bus, nullptr, ownerChangedMatch(desktop.name).c_str(), desktopOwnerChanged,
                                 &m_desktopWatches[i]));
            // A service already on the bus sends no NameOwnerChanged for its arrival, so it is
            // asked now.
            if (hasOwner(m_bus, desktop.name))
                askDesktop(desktop);
        }
    }

    int descriptor() const override { return sd_bus_get_fd(m_bus); }

    short events() const override { return pollEvents(m_bus); }
    std::optional<idle::TimePoint> deadline() const override { return processDeadline(m_bus); }
    bool process() override { return processAll(m_bus); }

    void saverActiveChanged(bool active) override
    {
        // The signal goes out on both paths, so that clients on either one hear it.
        for (const char* path : screenSaverPaths)
            sd_bus_emit_signal(m_bus, path, screenSaverInterface, "ActiveChanged", "b", active ? 1 : 0);
    }

private:
    // A desktop's service of inhibits: the method that says whether any is
    // held that keeps the screen on, and the signals that say they changed.
    struct DesktopInhibits {
        // name, path and interface address the service; ask is its method, called with flags;
        // changed and removed are its signals, with removed null where there is none; service and
        // reason are passed on to Control.
        const char* name;
        const char* path;
        const char* interface;
        const char* ask;
        uint32_t flags;
        const char* changed;
        const char* removed;
        const char* service;
        const char* reason;
    };
    static const DesktopInhibits desktops[2];
    // One per desktop, kept in m_desktopWatches at the same index as desktops, as userdata for
    // that desktop's matches.
    struct DesktopWatch {
        SdBus* owner = nullptr;
        const DesktopInhibits* desktop = nullptr;
    };


    void askDesktop(const DesktopInhibits& desktop)
    {
        sd_bus_message* reply = nullptr;
        int held = 0;
        // A failed call or unreadable reply leaves held at 0, so a service that does not answer
        // counts as holding nothing.
        if (sd_bus_call_method(m_bus, desktop.name, desktop.path, desktop.interface, desktop.ask, nullptr, &reply, "u",
                desktop.flags) >= 0)
            sd_bus_message_read(reply, "b", &held);
        sd_bus_message_unref(reply);
        m_control->desktopInhibits(desktop.name, desktop.service, desktop.reason, held != 0);
    }

    static int desktopChanged(sd_bus_message*, void* data, sd_bus_error*)
    {
        const auto* watch = static_cast<const DesktopWatch*>(data);
        // The signal's contents are not read: the service is asked again for its whole state.
        watch->owner->askDesktop(*watch->desktop);
        return 0;
    }

    static int desktopOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*)
    {
        const auto* watch = static_cast<const DesktopWatch*>(data);
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
            return 0;
        const DesktopInhibits& desktop = *watch->desktop;
        // An empty new owner means the name was released; that desktop's inhibits are then
        // reported gone without a call.
        if (newOwner && *newOwner)
            watch->owner->askDesktop(desktop);
        else
            watch->owner->m_control->desktopInhibits(desktop.name, desktop.service, desktop.reason, false);
        return 0;
    }

    // Lives in m_callers; std::map keeps its address while other callers are added or removed,
    // which the tracker's userdata relies on.
    struct CallerWatch {
        SdBus* owner = nullptr;
        std::string name;
        sd_bus_track* track = nullptr;
    };

    void add(int result)
    {
        if (result < 0)
            idle::say(std::string("an object cannot be put on the bus: ") + std::strerror(-result));
    }

    // Watches the caller until it leaves the bus, however that happens.
    void track(const std::string& caller)
    {
        // One tracker per caller: a second Inhibit from the same sender adds no new watch.
        if (m_callers.contains(caller))
            return;
        CallerWatch& watch = m_callers[caller];
        watch.owner = this;
        watch.name = caller;
        // The tracker calls callerLeft once the caller's name is no longer on the bus.
        if (sd_bus_track_new(m_bus, &watch.track, callerLeft, &watch) < 0
            || sd_bus_track_add_name(watch.track, caller.c_str()) < 0) {
            idle::say(caller + " cannot be watched; its inhibits stay until it lets go");
        }
    }

    static int callerLeft(sd_bus_track* track, void* data)
    {
        auto* watch = static_cast<CallerWatch*>(data);
        SdBus* self = watch->owner;
        // The name is copied first: erase destroys the watch that holds it, and Control still
        // needs the name afterwards.
        const std::string name = watch->name;
        sd_bus_track_unref(track);
        self->m_callers.erase(name);
        self->m_control->callerGone(name);
        return 0;
    }

    static SdBus* from(void* data) { return static_cast<SdBus*>(data); }

    static int inhibit(sd_bus_message* message, void* data, sd_bus_error*)
    {
        const char* application = nullptr;
        const char* reason = nullptr;
        int result = sd_bus_message_read(message, "ss", &application, &reason);
        if (result < 0)
            return result;
        // The sender's unique name is the caller's identity, both for tracking and for matching
        // its later UnInhibit.
        const std::string caller = sd_bus_message_get_sender(message);
        SdBus* self = from(data);
        self->track(caller);
        // The reply is the cookie Control hands out; UnInhibit must bring it back from the same
        // sender.
        return sd_bus_reply_method_return(message, "u", self->m_control->inhibit(caller, application, reason));
    }

    static int uninhibit(sd_bus_message* message, void* data, sd_bus_error* error)
    {
        uint32_t cookie = 0;
        int result = sd_bus_message_read(message, "u", &cookie);
        if (result < 0)
            return result;
        // Control refuses a cookie this sender does not hold; the caller then gets an InvalidArgs
        // error instead of an empty reply.
        if (!from(data)->m_control->uninhibit(sd_bus_message_get_sender(message), cookie))
            return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "You hold no inhibit with cookie %u", cookie);
        return sd_bus_reply_method_return(message, "");
    }

    static int simulateUserActivity(sd_bus_message* message, void* data, sd_bus_error*)
    {
        from(data)->m_control->simulateUserActivity();
        return sd_bus_reply_method_return(message, "");
    }

    static int getActive(sd_bus_message* message, void* data, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "b", from(data)->m_control->saverActive() ? 1 : 0);
    }

    static int getActiveTime(sd_bus_message* message, void* data, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "u", from(data)->m_control->saverActiveSeconds());
    }

    static int status(sd_bus_message* message, void* data, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "s", from(data)->m_control->status().c_str());
    }

    static int pause(sd_bus_message* message, void* data, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "b", from(data)->m_control->pause() ? 1 : 0);
    }

    static int resume(sd_bus_message* message, void* data, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "b", from(data)->m_control->resume() ? 1 : 0);
    }

    static const sd_bus_vtable screenSaverVtable[];
    static const sd_bus_vtable daemonVtable[];

    sd_bus* m_bus;
    idle::Control* m_control = nullptr;
    // Keyed by the sender's unique name.
    std::map<std::string, CallerWatch> m_callers;
    DesktopWatch m_desktopWatches[2];
};

// GNOME's session counts 8 as "idle"; KDE's power management 4 as
// "change screen settings", what a video player asks for.
const SdBus::DesktopInhibits SdBus::desktops[2] = {
    { "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "IsInhibited", 8,
        "InhibitorAdded", "InhibitorRemoved", "gnome-session", "an application keeps the session from going idle" },
    { "org.kde.Solid.PowerManagement.PolicyAgent", "/org/kde/Solid/PowerManagement/PolicyAgent",
        "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition", 4, "InhibitionsChanged", nullptr, "PowerDevil",
        "an application keeps the screen on" },
};

// All methods may be called by unprivileged clients; Inhibit and UnInhibit carry the inhibits, and
// the rest report or poke the saver state.
const sd_bus_vtable SdBus::screenSaverVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_ARGS("Inhibit", SD_BUS_ARGS("s", application_name, "s", reason_for_inhibit),
        SD_BUS_RESULT("u", cookie), inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("UnInhibit", SD_BUS_ARGS("u", cookie), SD_BUS_NO_RESULT, uninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SimulateUserActivity", "", "", simulateUserActivity, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActive", "", "b", getActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActiveTime", "", "u", getActiveTime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_ARGS("ActiveChanged", SD_BUS_ARGS("b", new_value), 0),
    SD_BUS_VTABLE_END,
};

// Status gives text; Pause and Resume give whether anything changed, which askDaemon reads.
const sd_bus_vtable SdBus::daemonVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Status", "", "s", status, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "b", pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Resume", "", "b", resume, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

std::unique_ptr<SessionBus> SessionBus::connect()
{
    // Null where the session bus cannot be opened or reached.
    sd_bus* bus = openBus(sd_bus_open_user);
    return bus ? std::make_unique<SdBus>(bus) : nullptr;
}

int askDaemon(std::string_view method)
{
    // Opens a connection of its own for this one call, not going through SdBus.
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        idle::say("there is no session bus to find the daemon on");
        return 1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string name(method);
    int result = sd_bus_call_method(bus, daemonName, daemonPath, daemonInterface, name.c_str(), &error, &reply, "");
    int status = 0;
    if (result < 0) {
        // Both errors mean no connection owns the daemon's name.
        if (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) || sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
            idle::say("no idle daemon runs in this session");
        else
            idle::say(std::string("the daemon did not answer: ") + (error.message ? error.message : std::strerror(-result)));
        status = 1;
    } else if (name == "Status") {
        const char* text = nullptr;
        if (sd_bus_message_read(reply, "s", &text) >= 0)
            idle::print(text);
    } else {
        int changed = 0;
        // A false answer means the daemon was already in the asked state, and the exit status
        // stays 0: --pause on a paused daemon prints "paused already".
        if (sd_bus_message_read(reply, "b", &changed) >= 0 && !changed)
            idle::print(name == "Pause" ? "vantaline-idle: paused already\n" : "vantaline-idle: it was not paused\n");
    }
    // The reply and error are freed on every path, failure included.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return status;
}

} // namespace platform::dbus
