#pragma once

#include "idle/Bus.h"
#include "idle/IdleCycle.h"
#include "idle/Inhibits.h"
#include "idle/SaverProcess.h"

#include <optional>
#include <string>

namespace idle {

class IdleSource;

// The daemon's one loop: the idle source, the session and system buses,
// the saver's end, the end signals and the cycle's timer, over poll(). It
// sleeps in poll() with no timeout unless the cycle or a bus has asked for
// a time.
class Daemon final : private Control {
public:
    // bus may be null: there is no session bus. systemBus, where logind's
    // inhibitors are followed, may be null too, and a system bus lost on
    // the way is only given up.
    Daemon(IdleSource& source, std::string sourceName, std::chrono::seconds timeout, SaverProcess& saver, Bus* bus,
        BusConnection* systemBus);

    // Runs until an end signal (status 0, the saver ended first) or until
    // the source or the bus is lost (status 1).
    int run();

private:
    void carryOut(const Decision& decision);
    void saverEnded(const SaverEnd& end);
    void inhibitsChanged();
    void countAnew();
    // Reads what the source has and carries it out; false once the source
    // is gone.
    bool takeSourceEvents();

    std::uint32_t inhibit(const std::string& caller, const std::string& application, const std::string& reason) override;
    bool uninhibit(const std::string& caller, std::uint32_t cookie) override;
    void callerGone(const std::string& caller) override;
    bool pause() override;
    bool resume() override;
    std::string status() override;
    bool saverActive() override;
    std::uint32_t saverActiveSeconds() override;
    void simulateUserActivity() override;
    void desktopInhibits(const std::string& holder, const std::string& service, const std::string& reason, bool held) override;

    IdleSource& m_source;
    std::string m_sourceName;
    SaverProcess& m_saver;
    Bus* m_bus;
    BusConnection* m_systemBus;
    IdleCycle m_cycle;
    Inhibits m_inhibits;
    std::optional<TimePoint> m_wakeAt;
    TimePoint m_saverSince {};
};

} // namespace idle
