#pragma once

#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A user who is not root, for tests of what permission bits refuse: root may
// write anything, so run as root the tests become nobody (65534) in a child
// process; run as anyone else they stay themselves, who cannot switch.
namespace testuser {

inline uid_t uid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
inline gid_t gid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

// Makes the test user own a directory the tests made and what it holds,
// and gives the directory a mode.
inline bool giveDirectory(const std::filesystem::path& directory, mode_t mode)
{
    auto give = [](const std::filesystem::path& path) { return ::geteuid() != 0 || ::chown(path.c_str(), uid(), gid()) == 0; };
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (!give(entry.path()))
            return false;
    }
    return give(directory) && ::chmod(directory.c_str(), mode) == 0;
}

// Drops this process to the test user for good; false where it is still root.
inline bool become()
{
    if (::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid(), gid(), gid()) != 0 || ::setresuid(uid(), uid(), uid()) != 0)
            return false;
    }
    return ::geteuid() != 0 && ::getuid() != 0;
}

// The exit status of a child that could not drop to the test user, or whose
// body threw.
inline constexpr int CouldNotBecome = 125;
inline constexpr int BodyThrew = 124;

// Runs body in a child process as the test user; returns the status it
// returned, or -1 where the child did not exit normally.
inline int run(const std::function<int()>& body)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!become())
            ::_exit(CouldNotBecome);
        int status = BodyThrew;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testuser
