/*
 * Runs the saver as a child process with "/S", watches it through a pidfd that poll reports
 * readable once the child ends, and turns its wait status into a SaverEnd that saverFailure words
 * for the user. A successful start records the pid and descriptor. One reap or stop then collects
 * the child, closes the descriptor and makes running() false again. The destructor stops a saver
 * still running, with five seconds' grace.
 */
#include "idle/SaverProcess.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace idle {

std::optional<std::string> saverFailure(const SaverEnd& end)
{
    // Only an exit with status 0 counts as success; an exit with status 1 gives "the saver ended
    // with status 1; it starts again after the next idle time".
    if (end.kind == SaverEnd::Kind::Exited && end.value == 0)
        return std::nullopt;
    const std::string how = end.kind == SaverEnd::Kind::Exited
        ? "ended with status " + std::to_string(end.value)
        : "was ended by signal " + std::to_string(end.value) + " (" + strsignal(end.value) + ")";
    return "the saver " + how + "; it starts again after the next idle time";
}

std::filesystem::path saverBeside(const std::filesystem::path& ownExecutable)
{
    return ownExecutable.parent_path() / "vantaline";
}

SaverProcess::SaverProcess(std::filesystem::path executable, sigset_t signalMask)
    : m_executable(std::move(executable))
    , m_signalMask(signalMask)
{
}

SaverProcess::~SaverProcess()
{
    if (running())
        stop(std::chrono::seconds(5));
}

bool SaverProcess::start(std::string& why)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &m_signalMask);
    // The mask reaches the child only with this flag; otherwise it would inherit the daemon's held
    // end signals, and the SIGTERM from stop would stay pending.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const std::string path = m_executable.string();
    char slashS[] = "/S";
    // posix_spawn takes non-const argument strings, hence the const_cast and the writable array
    // for "/S".
    char* arguments[] = { const_cast<char*>(path.c_str()), slashS, nullptr };
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        why = path + ": " + std::strerror(error);
        return false;
    }
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The child is ended and reaped here, so no saver runs without a descriptor to watch it.
    if (descriptor < 0) {
        why = std::string("cannot watch the saver: ") + std::strerror(errno);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    m_pid = pid;
    m_descriptor = descriptor;
    return true;
}

SaverEnd SaverProcess::reap()
{
    int status = 0;
    // Retried on EINTR.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(m_descriptor);
    m_pid = -1;
    m_descriptor = -1;
    if (WIFSIGNALED(status))
        return { SaverEnd::Kind::Signalled, WTERMSIG(status) };
    return { SaverEnd::Kind::Exited, WEXITSTATUS(status) };
}

SaverEnd SaverProcess::stop(std::chrono::milliseconds grace)
{
    ::kill(m_pid, SIGTERM);
    pollfd ended { m_descriptor, POLLIN, 0 };
    // poll returns 0 only when the grace time passes without the descriptor becoming readable;
    // reap then waits until the killed child is gone.
    if (::poll(&ended, 1, static_cast<int>(grace.count())) == 0)
        ::kill(m_pid, SIGKILL);
    return reap();
}

} // namespace idle
