#include "idle/Daemon.h"

#include "idle/IdleSource.h"
#include "idle/Say.h"
#include "idle/Status.h"
#include "platform/app/EndSignals.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace idle {

namespace {

// The earlier of two times to wake at, where either may be none.
std::optional<TimePoint> earlier(std::optional<TimePoint> when, std::optional<TimePoint> other)
{
    return !when || (other && *other < *when) ? other : when;
}

// poll()'s timeout for a time to wake at, rounded up so that nothing is
// woken just before its time.
int millisecondsUntil(std::optional<TimePoint> when)
{
    if (!when)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*when - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

} // namespace

Daemon::Daemon(IdleSource& source, std::string sourceName, std::chrono::seconds timeout, SaverProcess& saver, Bus* bus,
    BusConnection* systemBus)
    : m_source(source)
    , m_sourceName(std::move(sourceName))
    , m_saver(saver)
    , m_bus(bus)
    , m_systemBus(systemBus)
    , m_cycle(timeout)
{
}

int Daemon::run()
{
    enum { EndSignal, Source, Saver, SessionBus, SystemBus, Count };
    pollfd watched[Count] = {
        { platform::endSignalDescriptor(), POLLIN, 0 },
        { m_source.descriptor(), POLLIN, 0 },
        { -1, POLLIN, 0 },
        { -1, 0, 0 },
        { -1, 0, 0 },
    };
    if (m_bus)
        m_bus->serve(*this);
    if (m_systemBus)
        m_systemBus->serve(*this);
    // The source and the bus may hold messages already, read with the
    // replies at the start.
    bool sourceReady = true;
    bool busReady = m_bus != nullptr;
    for (;;) {
        if (sourceReady) {
            if (!takeSourceEvents()) {
                say("the connection to the desktop was lost");
                return 1;
            }
        }
        if (busReady && !m_bus->process()) {
            say("the connection to the session bus was lost");
            return 1;
        }
        // The system bus only tells of logind's inhibitors, which the
        // connection gave up as it went: the daemon runs on without them.
        if (m_systemBus && !m_systemBus->process()) {
            say("the connection to the system bus was lost; logind's inhibitors are no longer followed");
            m_systemBus = nullptr;
            watched[SystemBus] = { -1, 0, 0 };
        }
        watched[Saver].fd = m_saver.descriptor();
        if (m_bus) {
            watched[SessionBus].fd = m_bus->descriptor();
            watched[SessionBus].events = m_bus->events();
        }
        if (m_systemBus) {
            watched[SystemBus].fd = m_systemBus->descriptor();
            watched[SystemBus].events = m_systemBus->events();
        }
        for (pollfd& entry : watched)
            entry.revents = 0;
        const std::optional<TimePoint> busDeadline = earlier(m_bus ? m_bus->deadline() : std::nullopt,
            m_systemBus ? m_systemBus->deadline() : std::nullopt);
        const int timeout = millisecondsUntil(earlier(m_wakeAt, busDeadline));
        if (::poll(watched, Count, timeout) < 0 && errno != EINTR) {
            say("poll failed");
            return 1;
        }
        if (watched[EndSignal].revents & POLLIN) {
            platform::takeEndSignal();
            // The saver goes first, while the desktop is still as it left it.
            if (m_saver.running())
                m_saver.stop(std::chrono::seconds(5));
            return 0;
        }
        if (watched[Saver].fd >= 0 && watched[Saver].revents)
            saverEnded(m_saver.reap());
        if (m_wakeAt && Clock::now() >= *m_wakeAt)
            carryOut(m_cycle.timerFired(Clock::now()));
        sourceReady = watched[Source].revents != 0;
        // The bus is processed whenever poll() returns: its deadline may
        // have passed, and sd-bus reads ahead into its own queue.
        busReady = m_bus != nullptr;
    }
}

void Daemon::carryOut(const Decision& decision)
{
    m_wakeAt = decision.wakeAt;
    if (!decision.startSaver)
        return;
    std::string why;
    if (!m_saver.start(why)) {
        say("the saver cannot start: " + why + "; it is tried again after the next idle time");
        carryOut(m_cycle.saverEnded(Clock::now()));
        countAnew();
        return;
    }
    m_saverSince = Clock::now();
    if (m_bus)
        m_bus->saverActiveChanged(true);
}

void Daemon::saverEnded(const SaverEnd& end)
{
    if (std::optional<std::string> failure = saverFailure(end))
        say(*failure);
    if (m_bus)
        m_bus->saverActiveChanged(false);
    carryOut(m_cycle.saverEnded(Clock::now()));
    countAnew();
}

void Daemon::inhibitsChanged()
{
    const bool held = m_inhibits.held();
    const bool was = m_cycle.inhibited();
    carryOut(m_cycle.setInhibited(held, Clock::now()));
    if (was && !held)
        countAnew();
}

bool Daemon::takeSourceEvents()
{
    std::vector<IdleEvent> events;
    const bool alive = m_source.dispatch(events);
    for (IdleEvent event : events) {
        const TimePoint now = Clock::now();
        carryOut(event == IdleEvent::Idle ? m_cycle.idleBegan(now, m_source.counts()) : m_cycle.activity(now));
    }
    return alive;
}

void Daemon::countAnew()
{
    // The whole idle time that now begins again is counted by the source
    // too, which knows the windowing system's own inhibits: a player's
    // suspension of the X server's screen saver, a window's idle inhibitor
    // on Wayland, which may have come while the desktop stayed idle. Where
    // the source cannot count anew (GNOME's), the cycle's timer counts.
    m_source.simulateActivity();
    // What the source says of it at once (that the desktop now counts as
    // used) is taken now, before the cycle's own timer can come first.
    takeSourceEvents();
}

std::uint32_t Daemon::inhibit(const std::string& caller, const std::string& application, const std::string& reason)
{
    const std::uint32_t cookie = m_inhibits.add(caller, application, reason, std::chrono::system_clock::now());
    inhibitsChanged();
    return cookie;
}

bool Daemon::uninhibit(const std::string& caller, std::uint32_t cookie)
{
    const bool released = m_inhibits.release(cookie, caller);
    inhibitsChanged();
    return released;
}

void Daemon::callerGone(const std::string& caller)
{
    if (m_inhibits.releaseCaller(caller) > 0)
        inhibitsChanged();
}

bool Daemon::pause()
{
    const bool paused = m_inhibits.pause(std::chrono::system_clock::now());
    inhibitsChanged();
    return paused;
}

bool Daemon::resume()
{
    const bool resumed = m_inhibits.resume();
    inhibitsChanged();
    return resumed;
}

std::string Daemon::status()
{
    return statusText(m_sourceName, m_cycle.timeout(), m_cycle.state(), m_inhibits);
}

bool Daemon::saverActive()
{
    return m_saver.running();
}

std::uint32_t Daemon::saverActiveSeconds()
{
    if (!m_saver.running())
        return 0;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_saverSince).count());
}

void Daemon::simulateUserActivity()
{
    m_source.simulateActivity();
}

void Daemon::desktopInhibits(const std::string& holder, const std::string& service, const std::string& reason, bool held)
{
    const bool had = std::any_of(m_inhibits.list().begin(), m_inhibits.list().end(),
        [&](const Inhibit& inhibit) { return inhibit.caller == holder; });
    if (held && had)
        m_inhibits.setReason(holder, reason);
    if (held == had)
        return;
    if (held)
        m_inhibits.add(holder, service, reason, std::chrono::system_clock::now());
    else
        m_inhibits.releaseCaller(holder);
    inhibitsChanged();
}

} // namespace idle
