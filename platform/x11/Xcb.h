#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

// Small helpers for XCB's C interface: replies and errors are malloc'd and
// the caller frees them; a void request's error is only heard of when it
// is checked or when it arrives with the events.
namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;

// A reply, with its error if there was one instead.
template <class T, class Cookie, class ReplyFunction>
Reply<T> reply(xcb_connection_t* connection, ReplyFunction function, Cookie cookie, Error* error = nullptr)
{
    xcb_generic_error_t* raw = nullptr;
    Reply<T> answer(function(connection, cookie, &raw));
    if (error)
        error->reset(raw);
    else
        std::free(raw);
    return answer;
}

// The screen of the given number (as xcb_connect gives it), or null.
inline xcb_screen_t* screenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0; xcb_screen_next(&screens), ++i) {
        if (i == number)
            return screens.data;
    }
    return nullptr;
}

// "BadMatch (request 140.21)", say: an error as a line of a report.
std::string errorText(const xcb_generic_error_t& error);

// Waits for a checked request's outcome. False, with why (if given) naming
// what failed, if the server refused it or the connection is gone.
bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie, const char* what, std::string* why = nullptr);

} // namespace platform::x11
