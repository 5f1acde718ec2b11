#include "platform/ini/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads the rest of the file, but no more than one byte past MaxFileSize:
// enough to tell a file that fits from one that does not, whatever size it
// claims.
FileText::State readBounded(int fd, std::string& contents)
{
    char buffer[65536];
    for (;;) {
        std::size_t room = MaxFileSize + 1 - contents.size();
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (got == 0)
            return FileText::State::Read;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return FileText::State::Unreadable;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > MaxFileSize)
            return FileText::State::TooLarge;
    }
}

// Reads a regular file whole, within the bound. The open does not block,
// should a FIFO have taken the place of the file seen a moment ago; what
// was opened is checked before it is read.
FileText readRegular(const std::filesystem::path& file)
{
    FileText result;
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        result.state = readBounded(fd, result.text);
    ::close(fd);
    if (result.state != FileText::State::Read)
        result.text.clear();
    return result;
}

// Creates each missing directory of path, private to the user.
bool makeDirectories(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    if (path.has_parent_path() && path.parent_path() != path && !makeDirectories(path.parent_path()))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(path, error));
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The mode a new file gets: what open() would give it under the process's
// umask. The umask is read from the kernel's status file, not by setting it
// and back, which would change it for the process's other threads meanwhile.
mode_t newFileMode()
{
    mode_t mask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // The whole file is a couple of kilobytes; the Umask line is near
        // its top.
        char text[4096];
        ssize_t got = 0;
        while (got < static_cast<ssize_t>(sizeof text) - 1) {
            const ssize_t part = ::read(fd, text + got, sizeof text - 1 - static_cast<std::size_t>(got));
            if (part < 0 && errno == EINTR)
                continue;
            if (part <= 0)
                break;
            got += part;
        }
        ::close(fd);
        text[got] = '\0';
        if (const char* line = std::strstr(text, "\nUmask:"))
            mask = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
    }
    return 0666 & ~mask;
}

// Fills a new temporary file beside the old one with the edited text, syncs
// it and renames it over the old one, then syncs the directory.
bool replaceAtomically(const std::filesystem::path& file, int fd, const std::string& temporary, bool exists, mode_t mode, const FileEdit& edit)
{
    FileText old;
    if (exists)
        old = readRegular(file);
    else
        old.state = FileText::State::Read;
    bool written = old.state == FileText::State::Read && writeAll(fd, edit(old.text)) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::filesystem::path directory = file.parent_path();
    int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

// Rewrites the file where it is, as the Windows profile service always does.
// Until the sync, a crash can leave it cut short or empty, and a reader
// meanwhile may see it so. Writers of this kind hold a lock from reading
// the old text to the sync, so that none edits a text another has just
// cut short.
bool rewriteInPlace(const std::filesystem::path& file, const FileEdit& edit)
{
    // Not blocking, should something other than the regular file seen a
    // moment ago stand there by now; it is refused below.
    int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    std::string old;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(fd, LOCK_EX) != 0
        || readBounded(fd, old) != FileText::State::Read) {
        ::close(fd);
        return false;
    }
    bool written = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, edit(old)) && ::fsync(fd) == 0;
    if (!written) {
        // Part of the new text, or none, is there now: the old one is the
        // better thing to leave, and it fitted before.
        if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, old))
            ::fsync(fd);
    }
    return ::close(fd) == 0 && written;
}

} // namespace

FileText readFile(const std::filesystem::path& file)
{
    // Looked at before it is opened, so that a device standing at the path
    // (a link to /dev/zero, say) is never opened at all.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    return readRegular(file);
}

bool rewriteFile(const std::filesystem::path& requested, const FileEdit& edit)
{
    std::error_code error;
    std::filesystem::path file = requested;
    // Write through a link to the file it names, as editors do, so that a
    // linked dotfile stays linked.
    if (std::filesystem::is_symlink(file, error)) {
        file = std::filesystem::weakly_canonical(file, error);
        if (error)
            return false;
    }
    if (file.empty() || !file.has_parent_path())
        return false;
    if (!makeDirectories(file.parent_path()))
        return false;

    bool exists = false;
    mode_t mode = newFileMode();
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return false;
        exists = true;
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd >= 0)
        return replaceAtomically(file, fd, temporary, exists, mode, edit);
    // A directory the user may not write can still hold a file they may:
    // no new file can go beside it, so it changes where it is.
    return (errno == EACCES || errno == EPERM) && exists && rewriteInPlace(file, edit);
}

} // namespace platform
