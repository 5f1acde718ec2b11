#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace idle {
class IdleSource;
}

namespace platform::wayland {

enum class IdleProtocol {
    // ext_idle_notifier_v1 (KWin 5.27, sway 1.8 and later).
    ExtIdleNotifier,
    // org_kde_kwin_idle (sway 1.7 offers only this one).
    KdeIdle,
};

// The idle daemon's source on Wayland: the compositor's word on the seat's
// idle time, through whichever idle protocol it offers. The compositor
// holds the idle events off itself while a window has an idle inhibitor
// (zwp_idle_inhibitor_v1), as video players use.
class IdleConnection {
public:
    // Connects to the compositor the saver would take (WAYLAND_DISPLAY, or
    // the default socket).
    IdleConnection();
    ~IdleConnection();
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    // Whether a compositor answered, and which idle protocols it offers.
    bool connected() const;
    // Whether a compositor took the connection but did not answer its
    // first question in time, or an end signal came while it was asked.
    bool silent() const;
    bool offers(IdleProtocol protocol) const;

    // Watches the first seat for the idle time. Null, with why, if the
    // compositor has no seat.
    std::unique_ptr<idle::IdleSource> startSource(IdleProtocol protocol, std::chrono::seconds timeout, std::string& why);

    // The connection, which the source takes over.
    struct Compositor;

private:
    std::unique_ptr<Compositor> m_compositor;
    bool m_silent = false;
};

} // namespace platform::wayland
