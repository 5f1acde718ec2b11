/*
 * Reads and edits INI settings files on disk. findValue and withValue walk the text line by line:
 * lineAt splits off each line, parse classes it as a section header, a key or anything else, and
 * sameName compares names. readValue loads a whole file and looks a value up in it. writeValue
 * reads the old file if there is one, builds the new text with withValue, writes it to a temporary
 * file beside the old one with the old permission bits, syncs it, renames it over the old file and
 * then syncs the directory. configFilePath picks where a bare file name lives, from the
 * environment or the password database.
 */
#include "platform/ini/ProfileFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Line {
    std::size_t begin; // first byte of the line
    std::size_t end; // one past the last byte before the line break
    std::size_t next; // first byte of the following line
};

// Lines end at LF; a CR just before the LF is left out of end but stays within next. For example,
// "a=1\r\nb" read from 0 gives begin 0, end 3 and next 5, and a last line with no LF has both end
// and next at text.size().
Line lineAt(std::string_view text, std::size_t begin)
{
    std::size_t newline = text.find('\n', begin);
    std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    if (end > begin && text[end - 1] == '\r')
        --end;
    return { begin, end, next };
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII A to Z fold to lower case, so any other byte, UTF-8 included, must match exactly.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name; // section or key name, trimmed
    std::size_t valueBegin = 0; // offsets into the whole text, for keys
    std::size_t valueEnd = 0;
};

// The comment test runs before the '=' search, so ";k=v" is never a key. A section name runs from
// '[' to the first ']', or to the end of the line without one, and whatever follows ']' is
// ignored. Key offsets are taken on the untrimmed line so that they index the whole text: "  k = v
// " starting at byte 10 gives valueBegin 16 and valueEnd 17.
Parsed parse(std::string_view text, const Line& line)
{
    std::string_view whole = text.substr(line.begin, line.end - line.begin);
    std::string_view content = trim(whole);
    Parsed parsed;
    if (content.empty() || content.front() == ';' || content.front() == '#')
        return parsed;
    if (content.front() == '[') {
        std::size_t close = content.find(']');
        parsed.kind = Kind::Section;
        parsed.name = trim(content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return parsed;
    }
    std::size_t equals = whole.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = Kind::Key;
    parsed.name = trim(whole.substr(0, equals));
    std::size_t begin = equals + 1;
    while (begin < whole.size() && isBlank(whole[begin]))
        ++begin;
    std::size_t end = whole.size();
    while (end > begin && isBlank(whole[end - 1]))
        --end;
    parsed.valueBegin = line.begin + begin;
    parsed.valueEnd = line.begin + end;
    return parsed;
}

// A single CRLF anywhere makes added lines CRLF; otherwise, empty text included, they end in LF.
std::string_view lineBreakOf(std::string_view text)
{
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// Ends the text's last line, if it is not ended yet. A last line that ends
// in a bare CR only needs the LF, or it would read with a CR in its value.
void endLine(std::string& text, std::string_view lineBreak)
{
    // Empty text needs no break, so a new file starts straight with its section header.
    if (text.empty() || text.back() == '\n')
        return;
    text += text.back() == '\r' ? "\n" : lineBreak;
}

// Binary mode keeps every CR, so offsets found in contents match the bytes on disk. An empty file
// reads as empty contents and counts as success.
bool readWhole(const std::filesystem::path& file, std::string& contents)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    contents = std::move(buffer).str();
    return true;
}

// Creates each missing directory of path, private to the user.
bool makeDirectories(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    // Parents are created first through the recursion, so directories come into being from the top
    // down. A directory that another process made in the meantime counts as success through
    // EEXIST.
    if (path.has_parent_path() && path.parent_path() != path && !makeDirectories(path.parent_path()))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(path, error));
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // A partial write only drops what was written and loops again; EINTR retries the same
        // call.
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
    // 022 stands whenever the status file cannot be read or has no Umask line.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value is octal, and strtoul skips the tab after the colon. A umask of 0027 gives
            // 0640.
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    return 0666 & ~mask;
}

} // namespace

namespace profile {

std::optional<std::string> findValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    // inSection starts false, so keys above the first header never match. Quotes are stripped only
    // when both ends hold the same quote: 'a' reads as a, while "a' stays as it is. The length cut
    // comes after the quotes go.
    for (std::size_t at = 0; at < text.size();) {
        Line line = lineAt(text, at);
        at = line.next;
        Parsed parsed = parse(text, line);
        if (parsed.kind == Kind::Section) {
            inSection = sameName(parsed.name, section);
        } else if (parsed.kind == Kind::Key && inSection && sameName(parsed.name, key)) {
            std::string_view value = text.substr(parsed.valueBegin, parsed.valueEnd - parsed.valueBegin);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return std::string(value.substr(0, MaxValueLength));
        }
    }
    return std::nullopt;
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    bool inSection = false;
    bool sectionFound = false;
    std::optional<Line> lastOfSection; // the section's last line that is not blank
    // lastOfSection moves only on lines that are not blank, comments included, so a new key goes
    // above the blank lines that part this section from the next one.
    for (std::size_t at = 0; at < text.size();) {
        Line line = lineAt(text, at);
        at = line.next;
        Parsed parsed = parse(text, line);
        if (parsed.kind == Kind::Section) {
            if (inSection)
                break; // only the first matching section is edited
            inSection = sameName(parsed.name, section);
            if (inSection) {
                sectionFound = true;
                lastOfSection = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (parsed.kind == Kind::Key && sameName(parsed.name, key)) {
            // The replaced span covers any quotes around the old value, so they go too.
            std::string result(text.substr(0, parsed.valueBegin));
            result += value;
            result += text.substr(parsed.valueEnd);
            return result;
        }
        if (!trim(text.substr(line.begin, line.end - line.begin)).empty())
            lastOfSection = line;
    }

    std::string_view lineBreak = lineBreakOf(text);
    std::string entry = std::string(key) + "=" + std::string(value) + std::string(lineBreak);
    if (sectionFound) {
        // With [a], x=1, a blank line and [b], a new key y lands straight after the x=1 line,
        // ahead of the blank line.
        std::string result(text.substr(0, lastOfSection->next));
        if (lastOfSection->next == text.size())
            endLine(result, lineBreak); // the section's last line ended the file
        result += entry;
        result += text.substr(lastOfSection->next);
        return result;
    }
    // The section is missing here, so header and key go at the end of the text.
    std::string result(text);
    endLine(result, lineBreak);
    result += "[" + std::string(section) + "]" + std::string(lineBreak) + entry;
    return result;
}

std::optional<std::string> readValue(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file reads.
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::string contents;
    if (!readWhole(file, contents))
        return std::nullopt;
    return findValue(contents, section, key);
}

bool writeValue(const std::filesystem::path& requested, std::string_view section, std::string_view key, std::string_view value)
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
    // A bare relative name has no parent path and is refused, as is the empty path that
    // configFilePath returns when it finds no home.
    if (file.empty() || !file.has_parent_path())
        return false;
    std::filesystem::path directory = file.parent_path();
    if (!makeDirectories(directory))
        return false;

    std::string old;
    mode_t mode = newFileMode();
    struct stat status {};
    // stat follows links. An existing file that is not regular, or that cannot be read, stops the
    // write. The old mode is kept, special bits included.
    if (::stat(file.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode) || !readWhole(file, old))
            return false;
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string updated = profile::withValue(old, section, key, value);

    // The temporary file sits in the target's own directory, so the rename stays on one file
    // system and swaps the whole file in one step. It starts hidden, and fchmod sets its final
    // mode before the rename.
    std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = writeAll(fd, updated) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close runs even after a failed write, and its own failure also counts.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

} // namespace profile

std::filesystem::path configFilePath(std::string_view bareName)
{
    // Null, empty and relative values all fail the absolute test and fall through to the next
    // source.
    auto absolute = [](const char* value) { return value && value[0] == '/'; };
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (absolute(configHome))
        return std::filesystem::path(configHome) / bareName;
    const char* home = std::getenv("HOME");
    if (!absolute(home)) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!absolute(home))
        return {};
    return std::filesystem::path(home) / ".config" / bareName;
}

} // namespace platform
