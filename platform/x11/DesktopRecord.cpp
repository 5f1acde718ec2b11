#include "platform/x11/DesktopRecord.h"

#include "platform/app/Exception.h"
#include "platform/app/RuntimeFolder.h"
#include "platform/x11/Randr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

std::string prefix(const std::string& display);

} // namespace

std::string displayKey(const std::string& display)
{
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    if (!xcb_parse_display(display.c_str(), &host, &number, &screen))
        return {};
    std::string key = host ? host : "";
    std::free(host);
    for (char& c : key) {
        if (c == '/' || c == '.')
            c = '_';
    }
    return key + "_" + std::to_string(number) + "_" + std::to_string(screen);
}

namespace {

std::string prefix(const std::string& display)
{
    const std::string key = displayKey(display);
    return key.empty() ? std::string() : "desktop." + key + ".";
}

bool writeAll(int file, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string readAll(int file)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || text.size() > 1 << 20)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

DesktopRecord::DesktopRecord(const std::string& display)
    : m_path(path(display, ::getpid()))
{
}

DesktopRecord::~DesktopRecord()
{
    if (m_file >= 0)
        ::close(m_file);
}

std::string DesktopRecord::path(const std::string& display, pid_t saver)
{
    const std::string name = prefix(display);
    const std::string folder = name.empty() ? std::string() : runtimeFolder();
    if (folder.empty())
        return {};
    return folder + "/" + name + std::to_string(saver);
}

bool DesktopRecord::write(const randr::DesktopRecordData& data)
{
    std::string why;
    if (m_path.empty() && runtimeFolder(&why).empty()) {
        sayWhyNoRecord(why);
        return false;
    }
    if (m_path.empty())
        return false;
    // Written whole under another name and renamed over the record, so
    // that a reader never sees half of one; locked before the rename, so
    // that it is never seen unlocked while this process lives. Whatever
    // stands under the other name is this process's own leftover, or was
    // put there to trip it: it goes, and the file is made anew.
    const std::string temporary = m_path + ".new";
    ::unlink(temporary.c_str());
    const int file = openOwnFile(temporary, O_WRONLY | O_CREAT | O_EXCL);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX) != 0 || !writeAll(file, randr::recordText(data))
        || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        ::close(file);
        return false;
    }
    if (m_file >= 0)
        ::close(m_file);
    m_file = file;
    return true;
}

void DesktopRecord::remove()
{
    if (m_file < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_file);
    m_file = -1;
}

std::vector<LeftRecord> leftRecords(const std::string& display)
{
    std::vector<LeftRecord> records;
    const std::string name = prefix(display);
    const std::string folder = name.empty() ? std::string() : runtimeFolder();
    if (folder.empty())
        return records;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return records;
    std::vector<std::pair<long long, LeftRecord>> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string file = entry->d_name;
        // A saver's own name ends in its process number; ".new" files are
        // records being written.
        if (file.compare(0, name.size(), name) != 0 || file.size() == name.size()
            || file.find_first_not_of("0123456789", name.size()) != std::string::npos)
            continue;
        LeftRecord record;
        record.path = folder + "/" + file;
        // Only a regular file of the user's own is a record: a FIFO would
        // hold the start up, and another user's file must not choose the
        // user's modes.
        record.lock = openOwnFile(record.path, O_RDONLY);
        if (record.lock < 0) {
            if (errno == EINVAL || errno == ELOOP)
                reportCause(record.path + " is not a record of the user's own: it is left alone");
            continue;
        }
        // Its saver lives while it holds the lock. A saver rewriting its
        // record renames a new, locked file over the one opened here and
        // then lets go of the old one: a lock had on a file no longer under
        // the name proves nothing.
        struct stat status {};
        struct stat named {};
        if (::flock(record.lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(record.lock, &status) != 0
            || ::stat(record.path.c_str(), &named) != 0 || named.st_ino != status.st_ino
            || named.st_dev != status.st_dev) {
            ::close(record.lock);
            continue;
        }
        std::optional<randr::DesktopRecordData> data = randr::parseRecordText(readAll(record.lock));
        record.readable = data.has_value();
        if (data)
            record.data = std::move(*data);
        found.push_back({ static_cast<long long>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                          std::move(record) });
    }
    ::closedir(listing);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [time, record] : found)
        records.push_back(std::move(record));
    return records;
}

void drop(LeftRecord& record)
{
    if (record.lock < 0)
        return;
    ::unlink(record.path.c_str());
    ::close(record.lock);
    record.lock = -1;
}

void putBackLeftRecords(xcb_connection_t* connection, const xcb_screen_t* screen, std::vector<LeftRecord> records)
{
    if (records.empty())
        return;
    // A server started anew on the display has a configuration of its own:
    // a record of another server's is dropped untouched.
    const std::optional<randr::ServerIdentity> server
        = screen && haveRandr(connection) ? readServerIdentity(connection, *screen) : std::nullopt;
    for (LeftRecord& record : records) {
        std::string why;
        if (server && record.readable && record.data.server == *server
            && !putBack(connection, *screen, record.data.original, &record.data.saverSet, &why))
            reportCause("the desktop's mode cannot be put back: " + why);
        drop(record);
    }
}

} // namespace platform::x11
