#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace idle {

// How a saver ended, as waitpid told it.
struct SaverEnd {
    enum class Kind {
        Exited,
        Signalled,
    };
    Kind kind = Kind::Exited;
    int value = 0;
};

// The line for standard error about a saver that failed, or nothing for one
// that ended well.
std::optional<std::string> saverFailure(const SaverEnd& end);

// The saver the daemon runs: the vantaline executable in the daemon's own
// folder, so that an installed daemon runs the saver it was installed with.
std::filesystem::path saverBeside(const std::filesystem::path& ownExecutable);

// One run of the saver, as a child process with a descriptor that becomes
// readable when it ends.
class SaverProcess {
public:
    // signalMask is given to the saver: the one the daemon had at its start,
    // before it held the end signals for itself.
    SaverProcess(std::filesystem::path executable, sigset_t signalMask);
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    const std::filesystem::path& executable() const { return m_executable; }

    // Starts `executable /S`; false, with the reason, if it cannot start.
    bool start(std::string& why);
    bool running() const { return m_pid > 0; }
    // Readable once the running saver has ended; -1 while none runs.
    int descriptor() const { return m_descriptor; }
    // Collects the saver's end once its descriptor is readable.
    SaverEnd reap();
    // Asks the running saver to end (SIGTERM) and waits for it, killing it
    // outright if it has not ended within the grace time.
    SaverEnd stop(std::chrono::milliseconds grace);

private:
    std::filesystem::path m_executable;
    sigset_t m_signalMask;
    pid_t m_pid = -1;
    int m_descriptor = -1;
};

} // namespace idle
