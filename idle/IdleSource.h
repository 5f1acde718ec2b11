#pragma once

#include <chrono>
#include <vector>

namespace idle {

enum class IdleEvent {
    // The desktop has been idle for the time the source counts.
    Idle,
    // Input came.
    Active,
};

// A windowing system's word on whether the desktop is in use, read from one
// descriptor in the daemon's loop.
class IdleSource {
public:
    virtual ~IdleSource() = default;

    // How long after the last input the source reports Idle.
    virtual std::chrono::seconds counts() const = 0;
    virtual int descriptor() const = 0;
    // Reads whatever has come, oldest event first; false once the source is
    // gone (its server ended, say).
    virtual bool dispatch(std::vector<IdleEvent>& events) = 0;
    // Counts the desktop as used just now, as input would.
    virtual void simulateActivity() = 0;
};

} // namespace idle
