#pragma once

#include <functional>
#include <optional>

struct pollfd;
struct wl_display;

namespace platform::wayland {

// The connection to the compositor: requests flushed as the socket takes
// them, events read and dispatched, and the waits for the compositor's
// answers. Once the connection is lost nothing more goes or comes; lost is
// called once, after the cause is reported.
class Connection {
public:
    Connection(wl_display* display, std::function<void()> lost)
        : m_display(display)
        , m_lost(std::move(lost))
    {
    }
    // Flushes what is left, then disconnects.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return m_display; }
    bool lost() const { return m_gone; }

    void flush();
    // Reads what the socket holds, without waiting, and dispatches every
    // event read. True if any was.
    bool dispatch();
    // The loop's wait on the connection (TApplication's WatchedDescriptor):
    // before it, what to wait for (the compositor's events, and the socket
    // taking what it refused), or false where events read already wait to
    // be dispatched; after it, reads what came. Events read are left for
    // dispatch().
    bool prepareWait(pollfd& entry);
    void waited(short revents);
    // Dispatches the compositor's events until done holds, the connection
    // is lost or timeoutMs have passed; whether done holds. An end signal
    // ends the program at once (TApplication::Halt).
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

private:
    void readWithoutWaiting();
    void lose();

    wl_display* m_display;
    std::function<void()> m_lost;
    bool m_gone = false;
    bool m_flushBlocked = false;
    // Whether a read was prepared for the loop's wait.
    bool m_reading = false;
};

} // namespace platform::wayland
