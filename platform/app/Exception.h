#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Failures are reported as exceptions that carry the text the user sees.
// Nothing in the program catches them; the application object's default
// handler shows the text and the loop carries on.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes why a toolkit call failed to standard error, as "vantaline: "
// and the cause, for the failure that the user is about to be shown. The
// message the user sees stays the program's own.
void reportCause(const std::string& cause);

} // namespace platform
