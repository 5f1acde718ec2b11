#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Files read whole and rewritten so that a completed write survives a crash
// and a failed one leaves the old contents.
namespace platform {

// The whole contents of a regular file, or nothing where the file is
// missing, is not a regular file or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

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
bool rewriteFile(const std::filesystem::path& file, const FileEdit& edit);

} // namespace platform
