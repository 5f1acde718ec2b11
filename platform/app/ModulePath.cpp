/*
 * Resolves a module's path from the executable's folder, read through /proc/self/exe, preferring a
 * readable copy beside it over the installed folder.
 */
#include "platform/app/ModulePath.h"

#include <climits>
#include <unistd.h>

namespace platform {

namespace {

std::string executableDirectory()
{
    char path[PATH_MAX];
    // One byte is kept back, and the returned length bounds the string, since readlink does not
    // terminate it.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string whole(path, static_cast<std::size_t>(length));
    const std::size_t slash = whole.rfind('/');
    // A path without a slash falls back to the current directory.
    return slash == std::string::npos ? "." : whole.substr(0, slash);
}

} // namespace

std::string findModule(std::string_view name, std::string_view installedFolder)
{
    const std::string directory = executableDirectory();
    std::string beside = directory + "/";
    beside += name;
    if (::access(beside.c_str(), R_OK) == 0)
        return beside;
    std::string installed = directory + "/";
    installed += installedFolder;
    installed += "/";
    installed += name;
    // The installed path is returned without checking that anything is there.
    return installed;
}

} // namespace platform
