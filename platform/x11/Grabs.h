#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>

namespace platform::x11 {

// The saver's grabs of the keyboard and the pointer: the one place that
// takes and lets go of them. Another client may hold either for a moment
// (a menu being closed, a key held for a shortcut), so they are tried
// again every little while, for a second, as lockers do; after that they
// are given up.
class Grabs {
public:
    using Clock = std::chrono::steady_clock;

    explicit Grabs(xcb_connection_t* connection);

    // From now on both are wanted for the window, with the cursor shown
    // while the pointer is held; the second of trying starts afresh.
    void want(xcb_window_t window);
    // Lets go of both and wants them no more.
    void drop();
    // Lets go of both for a while (an error box needs them); again()
    // wants them back with a fresh second of trying.
    void pause();
    void again();
    // The window went out of view, and the grabs with it.
    void forget();

    enum class State { Had, Trying, GivenUp };
    // Tries for what is not had yet, if it is due. GivenUp once, when the
    // second has gone by: why() then says which and why.
    State take(bool force = false);
    const std::string& why() const { return m_why; }

    // When the next try is due, while one is.
    std::optional<Clock::time_point> nextTry() const;

    void setCursor(xcb_cursor_t cursor);

private:
    void release();

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_cursor_t m_cursor = 0;
    bool m_wanted = false;
    bool m_paused = false;
    bool m_keyboard = false;
    bool m_pointer = false;
    Clock::time_point m_since;
    Clock::time_point m_next;
    std::string m_why;
};

} // namespace platform::x11
