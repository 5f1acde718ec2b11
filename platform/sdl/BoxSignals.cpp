#include "platform/sdl/BoxSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform::sdl {

namespace {

// Shared between the saver and a box's process, which is forked with a
// copy of everything else: the box's process says who it is, the saver
// says that it is ending. Whichever comes second sees the other.
struct BoxLink {
    std::atomic<pid_t> box;
    std::atomic<int> ending;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

BoxLink* s_link = nullptr;
volatile std::sig_atomic_t s_boxOpen = 0;
pid_t s_saver = 0;
constexpr int Signals[] = { SIGINT, SIGTERM };
struct sigaction s_previous[std::size(Signals)] = {};
bool s_watching[std::size(Signals)] = {};

void inForkedChild()
{
    // Only the fork that shows a box is the saver's business.
    if (!s_boxOpen || !s_link)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != s_saver)
        ::_exit(1);
    s_link->box.store(::getpid());
    if (s_link->ending.load())
        ::_exit(1);
}

extern "C" void onEndSignal(int signal)
{
    const int savedErrno = errno;
    if (s_boxOpen && s_link) {
        s_link->ending.store(1);
        if (pid_t box = s_link->box.load(); box > 0)
            ::kill(box, SIGKILL);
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
    static bool once = [] {
        void* page = ::mmap(nullptr, sizeof(BoxLink), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return false;
        s_link = new (page) BoxLink {};
        ::pthread_atfork(nullptr, nullptr, inForkedChild);
        return true;
    }();
    if (!once)
        return;
    s_saver = ::getpid();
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

OpenBox::OpenBox()
{
    if (!s_link)
        return;
    s_link->box.store(0);
    s_link->ending.store(0);
    s_boxOpen = 1;
}

OpenBox::~OpenBox()
{
    s_boxOpen = 0;
    if (s_link)
        s_link->box.store(0);
}

} // namespace platform::sdl
