/*
 * Takes and lets go of the keyboard and pointer grabs for one window. A refused grab is tried
 * again every 20 ms, until a second has passed since want() or again(); then take() gives up and
 * leaves a reason. want(), pause(), again(), forget() and drop() only set the wanted and paused
 * flags and restart the clock. take() does the grabbing whenever nextTry() says a try is due, and
 * release() lets go of whatever is held. The two held flags are the only record of what the server
 * granted, so forget() clears them without any ungrab going out.
 */
#include "platform/x11/Grabs.h"

#include "platform/x11/Xcb.h"

namespace platform::x11 {

namespace {

using std::chrono::milliseconds;

// The gap between tries while a grab is refused, and how long after want() or again() the tries go
// on: about fifty tries in all before take() gives up.
constexpr milliseconds Retry(20);
constexpr milliseconds Patience(1000);

// setCursor() passes this same mask, so changing the cursor leaves the reported pointer events as
// they were.
constexpr std::uint16_t PointerEvents =
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

// Already grabbed and frozen mean another client holds the device. Any other status counts as the
// server's refusal, including the not-viewable status that take() uses for a missing answer.
const char* holder(std::uint8_t status)
{
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN ? "another program holds it"
                                                                                            : "the server refused it";
}

} // namespace

Grabs::Grabs(xcb_connection_t* connection)
    : m_connection(connection)
{
}

void Grabs::want(xcb_window_t window)
{
    m_window = window;
    m_wanted = true;
    m_paused = false;
    // The start of the second and the next try are both now, so the first take() goes at once.
    m_since = m_next = Clock::now();
}

void Grabs::drop()
{
    m_wanted = false;
    release();
}

void Grabs::pause()
{
    m_paused = true;
    release();
}

void Grabs::again()
{
    m_paused = false;
    m_since = m_next = Clock::now();
}

void Grabs::forget()
{
    // No ungrab goes out: the flags are cleared as if nothing were held, and the second of trying
    // starts afresh.
    m_keyboard = m_pointer = false;
    m_since = m_next = Clock::now();
}

void Grabs::release()
{
    if (m_keyboard)
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    if (m_pointer)
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    m_keyboard = m_pointer = false;
    // Flushed so the ungrabs reach the server now rather than with the next request.
    xcb_flush(m_connection);
}

std::optional<Grabs::Clock::time_point> Grabs::nextTry() const
{
    if (!m_wanted || m_paused || (m_keyboard && m_pointer))
        return std::nullopt;
    return m_next;
}

Grabs::State Grabs::take(bool force)
{
    if (!m_wanted || m_paused)
        return State::Trying;
    if (m_keyboard && m_pointer)
        return State::Had;
    // force skips only the wait between tries, not the wanted and paused checks above.
    if (!force && Clock::now() < m_next)
        return State::Trying;
    // Both questions go out before either answer is awaited.
    std::optional<xcb_grab_keyboard_cookie_t> keyboard;
    std::optional<xcb_grab_pointer_cookie_t> pointer;
    if (!m_keyboard)
        keyboard = xcb_grab_keyboard(m_connection, 0, m_window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (!m_pointer) {
        pointer = xcb_grab_pointer(m_connection, 0, m_window, PointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                   XCB_NONE, m_cursor, XCB_CURRENT_TIME);
    }
    std::uint8_t keyboardStatus = XCB_GRAB_STATUS_SUCCESS;
    std::uint8_t pointerStatus = XCB_GRAB_STATUS_SUCCESS;
    if (keyboard) {
        auto answer = reply<xcb_grab_keyboard_reply_t>(m_connection, xcb_grab_keyboard_reply, *keyboard);
        // No answer counts as not viewable, so the grab is tried again like any other refusal.
        keyboardStatus = answer ? answer->status : std::uint8_t { XCB_GRAB_STATUS_NOT_VIEWABLE };
        m_keyboard = keyboardStatus == XCB_GRAB_STATUS_SUCCESS;
    }
    if (pointer) {
        auto answer = reply<xcb_grab_pointer_reply_t>(m_connection, xcb_grab_pointer_reply, *pointer);
        pointerStatus = answer ? answer->status : std::uint8_t { XCB_GRAB_STATUS_NOT_VIEWABLE };
        m_pointer = pointerStatus == XCB_GRAB_STATUS_SUCCESS;
    }
    if (m_keyboard && m_pointer)
        return State::Had;
    // Within the second, a grab that was had is kept, and the next take() asks only for the one
    // still missing.
    if (Clock::now() - m_since < Patience) {
        m_next = Clock::now() + Retry;
        return State::Trying;
    }
    // Names the first one still missing, the keyboard when both are. For example, a keyboard
    // refused as already grabbed gives "the keyboard cannot be had: another program holds it".
    m_why = std::string("the ") + (m_keyboard ? "pointer" : "keyboard")
        + " cannot be had: " + holder(m_keyboard ? pointerStatus : keyboardStatus);
    // Giving up also lets go of the one that was had. With m_wanted false, later take() calls
    // return Trying without trying.
    m_wanted = false;
    release();
    return State::GivenUp;
}

void Grabs::setCursor(xcb_cursor_t cursor)
{
    m_cursor = cursor;
    // Only an active pointer grab is changed; otherwise the cursor goes out with the next grab in
    // take().
    if (m_pointer)
        xcb_change_active_pointer_grab(m_connection, cursor, XCB_CURRENT_TIME, PointerEvents);
}

} // namespace platform::x11
