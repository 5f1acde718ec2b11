/*
 * Turns a bare settings name into a path in the user's configuration directory, trying the
 * environment before the password database.
 */
#include "platform/ini/ConfigPath.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

std::filesystem::path configFilePath(std::string_view bareName)
{
    auto absolute = [](const char* value) { return value && value[0] == '/'; };
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (absolute(configHome))
        return std::filesystem::path(configHome) / bareName;
    const char* home = std::getenv("HOME");
    if (!absolute(home)) {
        // Consulted only when HOME is unset or relative.
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    // An empty path makes TIniFile read defaults and refuse writes.
    if (!absolute(home))
        return {};
    return std::filesystem::path(home) / ".config" / bareName;
}

} // namespace platform
