#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// The saver's side of the screen guardian: a process of its own that puts
// the screen's configuration back if the saver dies without doing so (see
// guardian.cpp). The guardian is an aid, never a condition: whatever fails
// here, the saver goes on and gives the screen back itself at its normal end.
class ScreenGuardian {
public:
    ScreenGuardian() = default;
    // Ends the link. A guardian not told Released then puts back what is
    // still as the saver set it.
    ~ScreenGuardian();
    ScreenGuardian(const ScreenGuardian&) = delete;
    ScreenGuardian& operator=(const ScreenGuardian&) = delete;

    // The guardian program as built or installed with this executable:
    // beside it, or in its libexec folder. Nothing if neither is there.
    static std::optional<std::string> program();

    // Starts the guardian program. False if it cannot be started. The link
    // is a descriptor no other program the saver starts inherits. A held
    // descriptor (claim, unless -1) goes to the guardian as its descriptor
    // 3, so that what it holds (the saver's claim on the display) stays
    // held until the guardian, too, has done its work.
    bool start(const std::string& program, int claim = -1);

    // Waits until the guardian has recorded the configuration it would put
    // back. False, with the guardian stopped, if it did not say so within
    // the time or is gone, or if interruptFd (unless -1) became readable
    // meanwhile.
    bool waitReady(int timeoutMs, int interruptFd = -1);

    // The saver has just changed the display's mode (or tried to).
    void set();

    // The saver has given the screen back itself: the guardian ends without
    // touching anything.
    void released();

    bool running() const { return m_socket >= 0; }
    pid_t pid() const { return m_pid; }

private:
    bool tell(char message);
    // Closes the link and collects the guardian's exit, waiting for it at
    // most waitMs.
    void finish(int waitMs);
    void reap(int waitMs);

    int m_socket = -1;
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace platform
