#include "idle/Daemon.h"

#include "idle/IdleSource.h"
#include "platform/app/EndSignals.h"

#include <cerrno>
#include <iostream>
#include <poll.h>

namespace idle {

namespace {

// poll()'s timeout for a time to wake at, rounded up so that the cycle is
// never woken just before its time.
int millisecondsUntil(const std::optional<TimePoint>& when)
{
    if (!when)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*when - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

} // namespace

Daemon::Daemon(IdleSource& source, std::chrono::seconds timeout, SaverProcess& saver)
    : m_source(source)
    , m_saver(saver)
    , m_cycle(timeout)
{
}

int Daemon::run()
{
    std::vector<IdleEvent> events;
    enum { EndSignal, Source, Saver };
    pollfd watched[3] = {
        { platform::endSignalDescriptor(), POLLIN, 0 },
        { m_source.descriptor(), POLLIN, 0 },
        { -1, POLLIN, 0 },
    };
    // The source may hold events already, read with its replies at the start.
    bool sourceReady = true;
    for (;;) {
        if (sourceReady) {
            events.clear();
            const bool alive = m_source.dispatch(events);
            for (IdleEvent event : events) {
                const TimePoint now = Clock::now();
                carryOut(event == IdleEvent::Idle ? m_cycle.idleBegan(now, m_source.counts()) : m_cycle.activity(now));
            }
            if (!alive) {
                std::cerr << "vantaline-idle: the connection to the desktop was lost\n";
                return 1;
            }
        }
        watched[Saver].fd = m_saver.descriptor();
        for (pollfd& entry : watched)
            entry.revents = 0;
        if (::poll(watched, 3, millisecondsUntil(m_wakeAt)) < 0 && errno != EINTR) {
            std::cerr << "vantaline-idle: poll failed\n";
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
    }
}

void Daemon::carryOut(const Decision& decision)
{
    m_wakeAt = decision.wakeAt;
    if (!decision.startSaver)
        return;
    std::string why;
    if (!m_saver.start(why)) {
        std::cerr << "vantaline-idle: the saver cannot start: " << why
                  << "; it is tried again after the next idle time\n";
        carryOut(m_cycle.saverEnded(Clock::now()));
    }
}

void Daemon::saverEnded(const SaverEnd& end)
{
    if (std::optional<std::string> failure = saverFailure(end))
        std::cerr << "vantaline-idle: " << *failure << '\n';
    carryOut(m_cycle.saverEnded(Clock::now()));
}

} // namespace idle
