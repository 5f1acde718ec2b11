/*
 * Watches the compositor for idleness through one of two protocols. IdleConnection connects and
 * then runs a single round trip bounded by FirstAnswerMs, which collects the first seat and
 * whichever idle globals are offered into a Compositor. startSource hands that Compositor to a
 * CompositorIdleSource, so the connection reports itself as unconnected afterwards and can start
 * only one source. startSource expects connected() to hold. The source asks for a notification
 * right away. Its listeners queue Idle and Active events in m_events, and the daemon takes them
 * through dispatch whenever the descriptor polls readable.
 */
#include "platform/wayland/WaylandIdle.h"

#include "idle/IdleSource.h"
#include "platform/wayland/RoundTrip.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include <wayland-client.h>

#include <cstdarg>
#include <cstring>
#include <poll.h>
#include <vector>

namespace platform::wayland {

// Owns the connection and the objects bound from it; every member stays null until it is connected
// or announced.
struct IdleConnection::Compositor {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;

    // Proxies are destroyed before the display is disconnected.
    ~Compositor()
    {
        if (notifier)
            ext_idle_notifier_v1_destroy(notifier);
        if (kdeIdle)
            org_kde_kwin_idle_destroy(kdeIdle);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

namespace {

void quietLog(const char*, va_list) { }

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* compositor = static_cast<IdleConnection::Compositor*>(data);
    // Version 1 of each is all the daemon uses.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !compositor->seat)
        compositor->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        compositor->notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        compositor->kdeIdle
            = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) { }

const wl_registry_listener registryListener = { global, globalRemove };

// Turns the compositor's idle and resumed events into IdleEvents, queued until the next dispatch.
class CompositorIdleSource final : public idle::IdleSource {
public:
    CompositorIdleSource(std::unique_ptr<IdleConnection::Compositor> compositor, IdleProtocol protocol,
        std::chrono::seconds timeout)
        : m_compositor(std::move(compositor))
        , m_protocol(protocol)
        , m_timeout(timeout)
    {
        watch();
    }

    // The destructor body runs before m_compositor is destroyed, so the notification is released
    // while the display is still connected.
    ~CompositorIdleSource() override { unwatch(); }

    std::chrono::seconds counts() const override { return m_timeout; }
    int descriptor() const override { return wl_display_get_fd(m_compositor->display); }

    bool dispatch(std::vector<idle::IdleEvent>& events) override
    {
        wl_display* display = m_compositor->display;
        // Same pattern as in Connection: a nonzero return means events were already read, and they
        // are dispatched below.
        if (wl_display_prepare_read(display) == 0) {
            pollfd readable { wl_display_get_fd(display), POLLIN, 0 };
            if (::poll(&readable, 1, 0) == 1)
                wl_display_read_events(display);
            else
                wl_display_cancel_read(display);
        }
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
        // Events are handed over in arrival order, and the queue is emptied for the next call.
        events.insert(events.end(), m_events.begin(), m_events.end());
        m_events.clear();
        // False once libwayland has recorded an error on the display; a loss counts as failure
        // even when events came.
        return wl_display_get_error(display) == 0;
    }

    void simulateActivity() override
    {
        if (m_kdeTimeout) {
            org_kde_kwin_idle_timeout_simulate_user_activity(m_kdeTimeout);
        } else {
            // ext_idle_notifier_v1 has no such request; a new notification
            // counts from its making, and the desktop is no longer idle.
            unwatch();
            watch();
            m_events.push_back(idle::IdleEvent::Active);
        }
        wl_display_flush(m_compositor->display);
    }

private:
    void watch()
    {
        // A timeout of 300 seconds asks for 300000 milliseconds.
        const uint32_t milliseconds = static_cast<uint32_t>(m_timeout.count() * 1000);
        // The protocol chosen must match a global that was bound, which the caller checks with
        // offers.
        if (m_protocol == IdleProtocol::ExtIdleNotifier) {
            m_notification = ext_idle_notifier_v1_get_idle_notification(
                m_compositor->notifier, milliseconds, m_compositor->seat);
            ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
        } else {
            m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_compositor->kdeIdle, m_compositor->seat, milliseconds);
            org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &kdeTimeoutListener, this);
        }
        wl_display_flush(m_compositor->display);
    }

    void unwatch()
    {
        // The pointers are nulled so that a second call does nothing and simulateActivity sees no
        // KDE timeout.
        if (m_notification)
            ext_idle_notification_v1_destroy(m_notification);
        if (m_kdeTimeout)
            org_kde_kwin_idle_timeout_release(m_kdeTimeout);
        m_notification = nullptr;
        m_kdeTimeout = nullptr;
    }

    // data is the source itself, passed when the listener was added in watch.
    static void idled(void* data, ext_idle_notification_v1*)
    {
        static_cast<CompositorIdleSource*>(data)->m_events.push_back(idle::IdleEvent::Idle);
    }
    static void resumed(void* data, ext_idle_notification_v1*)
    {
        static_cast<CompositorIdleSource*>(data)->m_events.push_back(idle::IdleEvent::Active);
    }
    static void kdeIdle(void* data, org_kde_kwin_idle_timeout*)
    {
        static_cast<CompositorIdleSource*>(data)->m_events.push_back(idle::IdleEvent::Idle);
    }
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout*)
    {
        static_cast<CompositorIdleSource*>(data)->m_events.push_back(idle::IdleEvent::Active);
    }

    static constexpr ext_idle_notification_v1_listener notificationListener = { idled, resumed };
    static constexpr org_kde_kwin_idle_timeout_listener kdeTimeoutListener = { kdeIdle, kdeResumed };

    std::unique_ptr<IdleConnection::Compositor> m_compositor;
    IdleProtocol m_protocol;
    std::chrono::seconds m_timeout;
    ext_idle_notification_v1* m_notification = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    std::vector<idle::IdleEvent> m_events;
};

} // namespace

IdleConnection::IdleConnection()
{
    // Without a compositor libwayland may say so on standard error; here
    // that only means the session is not a Wayland one.
    wl_log_set_handler_client(quietLog);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return;
    m_compositor = std::make_unique<Compositor>();
    m_compositor->display = display;
    m_compositor->registry = wl_display_get_registry(display);
    wl_registry_add_listener(m_compositor->registry, &registryListener, m_compositor.get());
    // A compositor that takes the connection and never answers must not
    // hold the daemon's start for ever.
    if (roundTrip(display, FirstAnswerMs) != Answer::Given) {
        m_compositor.reset();
        m_silent = true;
    }
}

IdleConnection::~IdleConnection() = default;

bool IdleConnection::connected() const
{
    return m_compositor != nullptr;
}

bool IdleConnection::silent() const
{
    return m_silent;
}

bool IdleConnection::offers(IdleProtocol protocol) const
{
    if (!m_compositor)
        return false;
    // Both answer false after startSource, which has moved the Compositor away.
    return protocol == IdleProtocol::ExtIdleNotifier ? m_compositor->notifier != nullptr
                                                     : m_compositor->kdeIdle != nullptr;
}

std::unique_ptr<idle::IdleSource> IdleConnection::startSource(IdleProtocol protocol, std::chrono::seconds timeout, std::string& why)
{
    // Without a seat, nothing is handed over; the connection stays connected and why says what is
    // lacking.
    if (!m_compositor->seat) {
        why = "the Wayland compositor offers no seat to watch";
        return nullptr;
    }
    return std::make_unique<CompositorIdleSource>(std::move(m_compositor), protocol, timeout);
}

} // namespace platform::wayland
