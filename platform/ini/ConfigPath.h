#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Where a bare settings file name lives: the user's configuration directory
// ($XDG_CONFIG_HOME if it is an absolute path, else $HOME/.config, else the
// home directory from the password database), never the current directory.
// Empty where there is no home directory at all.
std::filesystem::path configFilePath(std::string_view bareName);

} // namespace platform
