#include "idle/Daemon.h"
#include "idle/IdleSource.h"
#include "idle/InstanceLock.h"
#include "idle/Options.h"
#include "idle/SaverProcess.h"
#include "idle/Say.h"
#include "idle/SourceChoice.h"
#include "platform/app/EndSignals.h"
#include "platform/dbus/GnomeIdle.h"
#include "platform/dbus/LogindInhibits.h"
#include "platform/dbus/SessionBus.h"
#include "platform/ini/IniFile.h"
#include "platform/wayland/WaylandIdle.h"
#include "platform/x11/X11Idle.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace {

// The idle time: --timeout, or else [Idle] Timeout in the settings file.
int idleTime(const idle::Options& options)
{
    if (options.timeout)
        return *options.timeout;
    const platform::TIniFile ini("GALVENTRIS.INI");
    // A value as read never holds a line end, so this default stands for a
    // missing key.
    const std::string missing = "\n";
    const std::string value = ini.ReadString("Idle", "Timeout", missing);
    const idle::StoredTimeout stored
        = idle::storedTimeout(value == missing ? std::nullopt : std::optional(value), ini.Path().string());
    if (!stored.warning.empty())
        idle::say(stored.warning);
    return stored.seconds;
}

std::filesystem::path ownExecutable()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace

int main(int argc, char* argv[])
{
    // The saver gets the signal mask the daemon was given; the daemon holds
    // the end signals for its loop.
    sigset_t startMask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &startMask);
    platform::holdEndSignals();

    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const idle::ParsedOptions parsed = idle::parseOptions(arguments);
    if (!parsed.options) {
        idle::say(parsed.error);
        return 2;
    }
    switch (parsed.options->command) {
    case idle::Command::Run:
        break;
    case idle::Command::Help:
        idle::print(idle::helpText());
        return 0;
    case idle::Command::Status:
        return platform::dbus::askDaemon("Status");
    case idle::Command::Pause:
        return platform::dbus::askDaemon("Pause");
    case idle::Command::Resume:
        return platform::dbus::askDaemon("Resume");
    }
    const std::chrono::seconds timeout(idleTime(*parsed.options));

    // A second copy finds the first by the daemon's bus name, or, where
    // there is no session bus, by the lock in the runtime directory.
    std::unique_ptr<platform::dbus::SessionBus> bus = platform::dbus::SessionBus::connect();
    if (bus && !bus->claimDaemonName()) {
        idle::say("another copy runs already in this session; this one ends");
        return 0;
    }
    std::optional<idle::InstanceLock> lock;
    if (!bus) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        lock.emplace(runtime ? runtime : "");
        switch (lock->outcome()) {
        case idle::InstanceLock::Outcome::Held:
            break;
        case idle::InstanceLock::Outcome::HeldElsewhere:
            idle::say("another copy runs already"
                + (lock->otherPid().empty() ? std::string() : " (process " + lock->otherPid() + ")") + "; this one ends");
            return 0;
        case idle::InstanceLock::Outcome::NoPlace:
            idle::say("no lock could be made in XDG_RUNTIME_DIR"
                + (lock->path().empty() ? std::string() : " (" + lock->path().string() + ")")
                + ", so a second copy would not notice this one");
            break;
        }
    }

    const std::filesystem::path saverPath = idle::saverBeside(ownExecutable());
    if (saverPath.empty() || ::access(saverPath.c_str(), X_OK) != 0) {
        idle::say("the saver is missing: " + saverPath.string()
            + " is not there or cannot be run, and the saver is always the one beside vantaline-idle");
        return 1;
    }

    idle::SessionFacts facts;
    platform::dbus::GnomeIdleMonitor gnome;
    facts.gnomeIdleMonitor = gnome.answers();
    // The other sources are asked only where GNOME's is not there, so
    // that the daemon keeps no connection it does not use.
    std::optional<platform::wayland::IdleConnection> wayland;
    std::unique_ptr<platform::x11::IdleConnection> x11;
    if (!facts.gnomeIdleMonitor) {
        wayland.emplace();
        if (platform::endSignalWaiting())
            return 0;
        facts.waylandSilent = wayland->silent();
        if (wayland->connected()) {
            facts.waylandCompositor = true;
            facts.extIdleNotifier = wayland->offers(platform::wayland::IdleProtocol::ExtIdleNotifier);
            facts.kdeIdle = wayland->offers(platform::wayland::IdleProtocol::KdeIdle);
        } else if (!facts.waylandSilent) {
            std::string unloaded;
            x11 = platform::x11::connectIdle(unloaded);
            if (!x11) {
                idle::say(unloaded);
                return 1;
            }
            facts.x11Display = x11->connected();
            facts.x11ScreenSaver = x11->hasScreenSaverExtension();
        }
    }
    const idle::SourceChoice choice = idle::chooseSource(facts);
    if (!choice.source) {
        idle::say(choice.problem);
        return 1;
    }
    std::unique_ptr<idle::IdleSource> source;
    std::string why;
    switch (*choice.source) {
    case idle::Source::X11ScreenSaver:
        source = x11->startSource(timeout);
        break;
    case idle::Source::WaylandExtIdleNotifier:
        source = wayland->startSource(platform::wayland::IdleProtocol::ExtIdleNotifier, timeout, why);
        break;
    case idle::Source::WaylandKdeIdle:
        source = wayland->startSource(platform::wayland::IdleProtocol::KdeIdle, timeout, why);
        break;
    case idle::Source::GnomeIdleMonitor:
        source = gnome.startSource(timeout);
        why = "GNOME's idle monitor cannot be watched";
        break;
    }
    if (!source) {
        idle::say(why);
        return 1;
    }
    idle::say("the idle time comes from " + std::string(idle::sourceName(*choice.source)) + "; "
        + std::to_string(timeout.count()) + " seconds");

    // logind's inhibitors hold the saver off where there is a system bus;
    // where there is none, the daemon runs without it and says nothing,
    // as it says nothing of a desktop whose service is not there.
    std::unique_ptr<platform::dbus::LogindInhibits> logind = platform::dbus::LogindInhibits::connect();

    // Declared after the source, so that a saver still running goes first,
    // while the server still has the daemon's settings.
    idle::SaverProcess saver(saverPath, startMask);
    return idle::Daemon(*source, std::string(idle::sourceName(*choice.source)), timeout, saver, bus.get(), logind.get())
        .run();
}
