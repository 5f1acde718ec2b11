#include "platform/x11/guardian/ScreenGuardian.h"

#include "platform/x11/guardian/Protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool executable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace

ScreenGuardian::~ScreenGuardian()
{
    finish(0);
}

std::optional<std::string> ScreenGuardian::program()
{
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::nullopt;
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    // In the build tree the guardian is built beside the executable; once
    // installed it lives in the package's libexec folder, found from the
    // executable's own folder so that a relocated tree works as well.
    for (const std::string& candidate :
         { folder + VANTALINE_GUARDIAN_NAME, folder + VANTALINE_GUARDIAN_FROM_BINDIR "/" VANTALINE_GUARDIAN_NAME }) {
        if (executable(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool ScreenGuardian::start(const std::string& program, int claim)
{
    if (m_socket >= 0)
        return true;
    int ends[2];
    // Both ends close on exec: the guardian gets its own end as standard
    // input (a duplicate, which stays open), and nothing else the saver may
    // start holds either. A socket rather than a pipe, so that a write to a
    // dead guardian can refuse itself without raising SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int firstClosed = STDERR_FILENO + 1;
    if (claim >= 0) {
        posix_spawn_file_actions_adddup2(&actions, claim, firstClosed);
        ++firstClosed;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
    // A session of its own: a hang-up, a Ctrl+C or a kill aimed at the
    // saver's process group must leave the guardian to do its work. Signals
    // the saver blocks or ignores are the saver's business, not its.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* argv[] = { const_cast<char*>(VANTALINE_GUARDIAN_NAME), nullptr };
    pid_t pid = -1;
    int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return false;
    }
    m_socket = ends[0];
    m_pid = pid;
    m_ready = false;
    return true;
}

bool ScreenGuardian::waitReady(int timeoutMs, int interruptFd)
{
    if (m_socket < 0)
        return false;
    if (m_ready)
        return true;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd watched[2] = { { m_socket, POLLIN, 0 }, { interruptFd, POLLIN, 0 } };
        int got = ::poll(watched, interruptFd >= 0 ? 2 : 1, millisecondsLeft(deadline));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || watched[1].revents)
            break;
        char message = 0;
        ssize_t read = ::recv(m_socket, &message, 1, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read == 1 && message == guardian::Ready) {
            m_ready = true;
            return true;
        }
        break;
    }
    // A guardian that is late must not record the configuration after the
    // saver has changed it, nor put anything back while the saver changes
    // it: it is stopped before the saver goes on without it.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
    finish(1000);
    return false;
}

void ScreenGuardian::set()
{
    tell(guardian::Set);
}

void ScreenGuardian::released()
{
    if (tell(guardian::Released))
        finish(200);
}

bool ScreenGuardian::tell(char message)
{
    if (m_socket < 0)
        return false;
    ssize_t sent;
    do
        sent = ::send(m_socket, &message, 1, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent == 1)
        return true;
    // The guardian is gone (killed, or it could not watch this display).
    finish(0);
    return false;
}

void ScreenGuardian::finish(int waitMs)
{
    if (m_socket >= 0) {
        if (waitMs > 0) {
            // The guardian's end closes when it exits; waiting for that is
            // cheaper than polling for its exit status.
            Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
            char discard[16];
            for (;;) {
                pollfd link { m_socket, POLLIN, 0 };
                int got = ::poll(&link, 1, millisecondsLeft(deadline));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0 || ::recv(m_socket, discard, sizeof discard, MSG_DONTWAIT) <= 0)
                    break;
            }
        }
        ::close(m_socket);
        m_socket = -1;
    }
    reap(waitMs);
    m_ready = false;
}

void ScreenGuardian::reap(int waitMs)
{
    if (m_pid <= 0)
        return;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        pid_t done = ::waitpid(m_pid, nullptr, WNOHANG);
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_pid = -1;
            return;
        }
        if (done == 0 && millisecondsLeft(deadline) == 0)
            return; // left to finish on its own; it is no longer the saver's
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace platform
