#include "platform/app/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a directory cannot be trusted with what decides the user's screen;
// empty if it can. The runtime directory must have mode 0700 exactly and
// may be reached through a link; the program's own folder may not be a
// link, and no one but the user may have any access to it.
std::string distrust(const std::string& path, const char* name, bool runtimeDirectory)
{
    struct stat status {};
    if ((runtimeDirectory ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return std::string(name) + " (" + path + ") cannot be read";
    if (!S_ISDIR(status.st_mode))
        return std::string(name) + " (" + path + ") is not a directory";
    if (status.st_uid != ::geteuid())
        return std::string(name) + " (" + path + ") is not the user's own";
    if (runtimeDirectory ? (status.st_mode & 07777) != 0700 : (status.st_mode & 077) != 0)
        return std::string(name) + " (" + path + ") is open to others (mode " + octal(status.st_mode) + ")";
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return std::string(name) + " (" + path + ") is read-only";
    return {};
}

} // namespace

std::string runtimeFolder(std::string* why)
{
    auto refuse = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return std::string();
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return refuse("XDG_RUNTIME_DIR is not set");
    // A relative value is no runtime directory at all.
    if (runtime[0] != '/')
        return refuse(std::string("XDG_RUNTIME_DIR (") + runtime + ") is not an absolute path");
    if (std::string reason = distrust(runtime, "XDG_RUNTIME_DIR", true); !reason.empty())
        return refuse(std::move(reason));
    const std::string folder = std::string(runtime) + "/vantaline";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse("its folder " + folder + " cannot be made");
    if (std::string reason = distrust(folder, "its folder", false); !reason.empty())
        return refuse(std::move(reason));
    return folder;
}

void sayWhyNoRecord(const std::string& why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr,
                 "vantaline: the runtime folder is not used: no record of the desktop is kept for a start after a "
                 "crash, and a second saver is not kept away: %s\n",
                 why.c_str());
    std::fflush(stderr);
}

int openOwnFile(const std::string& path, int flags, mode_t mode)
{
    // Not blocking: a FIFO opened for reading would wait for a writer, one
    // opened for writing fails at once; either is refused below.
    const int file = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (file < 0)
        return -1;
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(file);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; the flag goes
    // so that nothing downstream has to think about it.
    ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

DisplayClaim::~DisplayClaim()
{
    if (m_file < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_file);
}

DisplayClaim::Outcome DisplayClaim::take(const std::string& key, std::string* why)
{
    if (m_file >= 0)
        return Outcome::Taken;
    const std::string folder = runtimeFolder(why);
    if (folder.empty())
        return Outcome::Unavailable;
    const std::string path = folder + "/display." + key + ".lock";
    // The holder that lets go removes the file first: a lock had on a file
    // that is no longer under the name proves nothing, so it is tried again
    // on the file that is.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int file = openOwnFile(path, O_RDWR | O_CREAT);
        if (file < 0) {
            if (why)
                *why = path + " cannot be opened as a file of the user's own";
            return Outcome::Unavailable;
        }
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(file);
            if (held)
                return Outcome::HeldByAnother;
            if (why)
                *why = path + " cannot be locked";
            return Outcome::Unavailable;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(file, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino
            && opened.st_dev == named.st_dev) {
            m_path = path;
            m_file = file;
            return Outcome::Taken;
        }
        ::close(file);
    }
    if (why)
        *why = path + " keeps changing";
    return Outcome::Unavailable;
}

} // namespace platform
