#pragma once

#include <functional>
#include <optional>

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
    // Waits for the compositor's events, for an end signal, for the socket
    // to take what it refused, or for timeoutMs (for ever without one).
    // Events read are left for dispatch().
    void wait(std::optional<int> timeoutMs);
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
};

} // namespace platform::wayland
