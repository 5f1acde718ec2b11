#pragma once

#include <string>
#include <string_view>

namespace platform {

// Where a module of the program's is: beside the executable, as in a build
// tree, if it is there; otherwise in the folder that an installation puts
// the modules in, given relative to the executable's own folder.
std::string findModule(std::string_view name, std::string_view installedFolder);

} // namespace platform
