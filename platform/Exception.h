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

} // namespace platform
