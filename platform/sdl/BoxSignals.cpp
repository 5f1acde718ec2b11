/*
 * Puts a handler in front of SDL's for SIGINT and SIGTERM that writes one byte to a pipe and then
 * calls the handler it replaced. watchEndSignals makes the pipe once and takes over only a signal
 * that already has a plain handler; stopWatchingEndSignals puts the saved handlers back. The
 * pipe's read end is what endSignalNotice hands out, and forgetEndSignals empties it.
 */
#include "platform/sdl/BoxSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform::sdl {

namespace {

// Read end, then write end; both stay -1 if pipe2 fails, and then the handler writes nothing and
// endSignalNotice returns -1.
int s_notice[2] = { -1, -1 };
constexpr int Signals[] = { SIGINT, SIGTERM };
// Indexed like Signals: the handler that was in place, and whether ours now stands in front of it.
struct sigaction s_previous[std::size(Signals)] = {};
bool s_watching[std::size(Signals)] = {};

extern "C" void onEndSignal(int signal)
{
    // write may change errno, which the interrupted code could be reading.
    const int savedErrno = errno;
    if (s_notice[1] >= 0) {
        const char byte = 1;
        // The pipe is non-blocking: once full, the write fails at once instead of stopping the
        // handler, and the bytes already there keep it readable.
        [[maybe_unused]] auto written = ::write(s_notice[1], &byte, 1);
    }
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        if (Signals[i] != signal || !s_watching[i])
            continue;
        if (s_previous[i].sa_handler != SIG_DFL && s_previous[i].sa_handler != SIG_IGN)
            s_previous[i].sa_handler(signal);
        // SDL's handler puts itself back in place; this one stays in front.
        struct sigaction again {};
        again.sa_handler = onEndSignal;
        sigemptyset(&again.sa_mask);
        ::sigaction(signal, &again, nullptr);
    }
    errno = savedErrno;
}

} // namespace

void watchEndSignals()
{
    if (s_notice[0] < 0 && ::pipe2(s_notice, O_CLOEXEC | O_NONBLOCK) != 0)
        s_notice[0] = s_notice[1] = -1;
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        struct sigaction current {};
        // Only where SDL handles the signal: an ignored one stays ignored.
        if (s_watching[i] || ::sigaction(Signals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
            continue;
        s_previous[i] = current;
        struct sigaction ours {};
        ours.sa_handler = onEndSignal;
        sigemptyset(&ours.sa_mask);
        // Marked only when installing succeeded, so a failed one is neither passed on nor put
        // back.
        s_watching[i] = ::sigaction(Signals[i], &ours, nullptr) == 0;
    }
}

void stopWatchingEndSignals()
{
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        if (s_watching[i])
            ::sigaction(Signals[i], &s_previous[i], nullptr);
        s_watching[i] = false;
    }
}

int endSignalNotice()
{
    return s_notice[0];
}

void forgetEndSignals()
{
    char buffer[64];
    // The descriptor is non-blocking, so read returns -1 once the pipe is empty and the loop ends.
    while (s_notice[0] >= 0 && ::read(s_notice[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace platform::sdl
