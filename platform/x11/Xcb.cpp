/*
 * Turns XCB errors into report lines and waits on checked void requests, so that a caller learns
 * of a refusal or a lost connection at the request that caused it rather than among later events.
 */
#include "platform/x11/Xcb.h"

namespace platform::x11 {

std::string errorText(const xcb_generic_error_t& error)
{
    static const char* const names[] = { "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom",
                                         "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc",
                                         "BadColor", "BadGC", "BadIDChoice", "BadName", "BadLength",
                                         "BadImplementation" };
    // Codes 0 to 17 are named from the table; any other, such as an extension's 150, reads as
    // "error 150".
    std::string text = error.error_code < std::size(names) ? names[error.error_code]
                                                          : "error " + std::to_string(error.error_code);
    return text + " (request " + std::to_string(error.major_code) + "." + std::to_string(error.minor_code) + ")";
}

bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie, const char* what, std::string* why)
{
    Error error(xcb_request_check(connection, cookie));
    if (!error && !xcb_connection_has_error(connection))
        return true;
    if (why)
        *why = std::string(what) + ": " + (error ? errorText(*error) : "the connection to the display is gone");
    return false;
}

} // namespace platform::x11
