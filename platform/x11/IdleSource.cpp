/*
 * Built into the idle module, it reports idle and activity from the X server's own screen-saver
 * timer, through the MIT-SCREEN-SAVER extension. ServerConnection opens a connection of its own
 * and checks for the extension. startSource() hands that connection over to a ScreenSaverSource,
 * which sets the server's timeout to the one asked for, listens for notify events and puts the old
 * settings back when it is destroyed. dispatch() drains the waiting events without blocking and
 * turns On, Off and Disabled into idle words. simulateActivity() restarts the server's count.
 */
#include "platform/x11/X11Idle.h"

#include "idle/IdleSource.h"
#include "idle/Say.h"
#include "platform/x11/Xcb.h"

#include <xcb/screensaver.h>

#include <algorithm>
#include <fcntl.h>

namespace platform::x11 {

namespace {

// Whoever holds the Server owns the connection and closes it, so the connection moves from
// ServerConnection to the source along with it.
struct Server {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    uint8_t firstEvent = 0;
    // True only when the extension is present and answered a version query.
    bool extension = false;

    ~Server()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

// The server's timeout is a signed 16-bit count of seconds.
constexpr int longestServerTimeout = 32767;

class ScreenSaverSource final : public idle::IdleSource {
public:
    // The timeout is clamped to the server's limit: 40000 s asked becomes 32767 s, and counts()
    // then reports that.
    ScreenSaverSource(std::unique_ptr<Server> server, std::chrono::seconds timeout)
        : m_server(std::move(server))
        , m_counts(std::min<long long>(timeout.count(), longestServerTimeout))
    {
        xcb_connection_t* c = m_server->connection;
        Reply<xcb_get_screen_saver_reply_t> old = reply<xcb_get_screen_saver_reply_t>(
            c, xcb_get_screen_saver_reply, xcb_get_screen_saver(c));
        // Without an answer no old settings are kept, and the destructor leaves the server's timer
        // as this source set it.
        if (old) {
            m_old = *old;
            m_haveOld = true;
        }
        // No cycle: a cycling screen saver would wake the daemon every
        // interval for as long as the desktop stays idle.
        xcb_set_screen_saver(c, static_cast<int16_t>(m_counts.count()), 0, XCB_BLANKING_NOT_PREFERRED,
            XCB_EXPOSURES_NOT_ALLOWED);
        // Restarts the server's idle count, so the new timeout is measured from now.
        xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
        xcb_screensaver_select_input(c, m_server->screen->root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
        xcb_flush(c);
    }

    ~ScreenSaverSource() override
    {
        xcb_connection_t* c = m_server->connection;
        // Only settings that were read at the start are put back, and not over a broken
        // connection.
        if (m_haveOld && !xcb_connection_has_error(c)) {
            xcb_set_screen_saver(c, static_cast<int16_t>(m_old.timeout), static_cast<int16_t>(m_old.interval),
                m_old.prefer_blanking, m_old.allow_exposures);
            // Waits for the server to have done it, before the connection
            // goes.
            Reply<xcb_get_input_focus_reply_t> sync = reply<xcb_get_input_focus_reply_t>(
                c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
        }
    }

    std::chrono::seconds counts() const override { return m_counts; }
    int descriptor() const override { return xcb_get_file_descriptor(m_server->connection); }

    bool dispatch(std::vector<idle::IdleEvent>& events) override
    {
        xcb_connection_t* c = m_server->connection;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            Reply<xcb_generic_event_t> event(raw);
            // The mask drops the top bit, which marks events sent by another client, so notices
            // sent that way pass here too. Other events on this connection are thrown away.
            if ((event->response_type & 0x7f) != m_server->firstEvent + XCB_SCREENSAVER_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event.get());
            switch (notify->state) {
            case XCB_SCREENSAVER_STATE_ON:
                events.push_back(idle::IdleEvent::Idle);
                break;
            case XCB_SCREENSAVER_STATE_OFF:
                events.push_back(idle::IdleEvent::Active);
                break;
            case XCB_SCREENSAVER_STATE_DISABLED:
                // Another program (xset s off) turned the timer off: no
                // idle word comes until someone sets it again.
                idle::say("another program turned the X server's screen saver off");
                events.push_back(idle::IdleEvent::Active);
                break;
            default:
                break;
            }
        }
        // False tells the caller the connection broke; the events already drained are still handed
        // on.
        return !xcb_connection_has_error(c);
    }

    void simulateActivity() override
    {
        // The server then says Off, as after input, and counts anew.
        xcb_force_screen_saver(m_server->connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_server->connection);
    }

private:
    std::unique_ptr<Server> m_server;
    std::chrono::seconds m_counts;
    xcb_get_screen_saver_reply_t m_old {};
    bool m_haveOld = false;
};

class ServerConnection final : public IdleConnection {
public:
    ServerConnection()
        : m_server(std::make_unique<Server>())
    {
        int screenNumber = 0;
        // Connects to the display named in the environment; screenNumber receives that display's
        // default screen.
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        // A failed connection is still an object to free. connection stays null, so connected() is
        // false.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        m_server->connection = c;
        // The saver the daemon starts must not inherit the daemon's
        // connection.
        ::fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
        m_server->screen = screenOf(c, screenNumber);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
        // Without the extension the connection is kept, but hasScreenSaverExtension() is false.
        if (!extension || !extension->present)
            return;
        Reply<xcb_screensaver_query_version_reply_t> version = reply<xcb_screensaver_query_version_reply_t>(
            c, xcb_screensaver_query_version_reply, xcb_screensaver_query_version(c, 1, 1));
        m_server->firstEvent = extension->first_event;
        m_server->extension = version != nullptr;
    }

    bool connected() const override { return m_server && m_server->connection && m_server->screen; }
    bool hasScreenSaverExtension() const override { return connected() && m_server->extension; }

    std::unique_ptr<idle::IdleSource> startSource(std::chrono::seconds timeout) override
    {
        // After this the ServerConnection no longer holds the server, and connected() reports
        // false.
        return std::make_unique<ScreenSaverSource>(std::move(m_server), timeout);
    }

private:
    std::unique_ptr<Server> m_server;
};

} // namespace

} // namespace platform::x11

// The module's exported entry function, which connectIdle() looks up with dlsym. Each call gives
// away a new connection for the caller to own.
extern "C" __attribute__((visibility("default"))) platform::x11::IdleConnection* vantaline_x11_idle()
{
    return new platform::x11::ServerConnection();
}
