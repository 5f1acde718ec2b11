#include "idle/InstanceLock.h"

#include "platform/app/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace idle {

InstanceLock::InstanceLock(const std::filesystem::path& runtimeDirectory)
{
    if (runtimeDirectory.empty() || !runtimeDirectory.is_absolute())
        return;
    m_path = runtimeDirectory / "vantaline-idle.lock";
    // Close-on-exec (as every file openOwnFile opens): a saver that held
    // the lock after the daemon died would keep every later daemon out.
    // Only a regular file of the user's own, never through a link.
    m_descriptor = platform::openOwnFile(m_path, O_RDWR | O_CREAT);
    if (m_descriptor < 0)
        return;
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        const ssize_t length = ::pread(m_descriptor, text, sizeof text - 1, 0);
        if (length > 0)
            m_otherPid.assign(text, static_cast<std::size_t>(length));
        while (!m_otherPid.empty() && (m_otherPid.back() == '\n' || m_otherPid.back() == '\0'))
            m_otherPid.pop_back();
        m_outcome = Outcome::HeldElsewhere;
        return;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_descriptor, 0) == 0 && ::pwrite(m_descriptor, pid.data(), pid.size(), 0) < 0) {
        // The pid is only for the second copy's message; the lock holds
        // without it.
    }
    m_outcome = Outcome::Held;
}

InstanceLock::~InstanceLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace idle
