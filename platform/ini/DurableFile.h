#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Files read whole and rewritten so that a completed write survives a crash
// and a failed one leaves the old contents.
namespace platform {

// The most a file read whole may hold. No settings file written by hand
// comes near it, and so much reads in a moment.
inline constexpr std::size_t MaxFileSize = 1 << 20;

// What reading a file whole found.
struct FileText {
    enum class State {
        Read,
        Unreadable, // missing, not a regular file, or a read failed
        TooLarge, // more than MaxFileSize bytes
    };
    State state = State::Unreadable;
    std::string text; // the whole contents, where read
};

// The whole contents of a regular file of at most MaxFileSize bytes. The
// size the file claims is not trusted: at most MaxFileSize + 1 bytes are
// ever read, so that a sparse file of a terabyte, or a file of /proc that
// says it is empty and holds megabytes, is found too large as quickly as a
// file that fits is read.
FileText readFile(const std::filesystem::path& file);

// What a file's new contents are, given its old ones (empty for a file that
// does not exist yet).
using FileEdit = std::function<std::string(std::string_view old)>;

// Rewrites a file with edit(its old contents), creating its directory (mode
// 0700) and the file as needed; through a symbolic link, the file it names
// is rewritten. The rule is an atomic replace: a complete new file with the
// old one's permission bits is synced and renamed over it, so that readers
// and a crash see either the old contents or the new. Only where the
// directory refuses new files but the file itself may be written is the
// file rewritten in place instead: truncated, written and synced under a
// lock that other such writers wait for, with the old contents written back
// if that fails. Returns false where the file cannot be written; the old
// contents are then left, unless even writing them back in place failed.
// A file too large for readFile is not rewritten; it is left as it was.
bool rewriteFile(const std::filesystem::path& file, const FileEdit& edit);

} // namespace platform
