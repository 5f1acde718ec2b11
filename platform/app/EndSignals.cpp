#include "platform/app/EndSignals.h"

#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The end signals that were not ignored when the program started: a held
// signal is kept pending even where it is ignored, so the descriptor must
// leave those out for them to stay ignored.
sigset_t watchedEndSignals()
{
    sigset_t set = endSignals();
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
            && current.sa_handler == SIG_IGN)
            sigdelset(&set, signal);
    }
    return set;
}

} // namespace

void holdEndSignals()
{
    sigset_t set = endSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int endSignalDescriptor()
{
    static const int descriptor = [] {
        const sigset_t set = watchedEndSignals();
        return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    }();
    return descriptor;
}

bool takeEndSignal()
{
    const int descriptor = endSignalDescriptor();
    bool taken = false;
    signalfd_siginfo info;
    while (descriptor >= 0 && ::read(descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        taken = true;
    return taken;
}

bool endSignalWaiting()
{
    const sigset_t watched = watchedEndSignals();
    sigset_t pending;
    if (::sigpending(&pending) != 0)
        return false;
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        if (sigismember(&watched, signal) == 1 && sigismember(&pending, signal) == 1)
            return true;
    }
    return false;
}

} // namespace platform
