/*
 * Loads the installed X11 idle module at run time and calls its exported entry function to get an
 * idle connection. A module that fails to load, or lacks the symbol, gives null, with the reason
 * put in why.
 */
#include "platform/x11/X11Idle.h"

#include "platform/app/ModulePath.h"

#include <dlfcn.h>

#ifndef VANTALINE_X11_IDLE_MODULE_NAME
// The build may set the module's file name and the directory it is looked for in.
#define VANTALINE_X11_IDLE_MODULE_NAME "vantaline-idle-x11.so"
#endif
#ifndef VANTALINE_MODULE_DIR
#define VANTALINE_MODULE_DIR "../lib/vantaline"
#endif

namespace platform::x11 {

std::string installedIdleModule()
{
    return findModule(VANTALINE_X11_IDLE_MODULE_NAME, VANTALINE_MODULE_DIR);
}

std::unique_ptr<IdleConnection> connectIdle(std::string& why)
{
    // Kept loaded: the connection's code runs until the daemon ends.
    const std::string path = installedIdleModule();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = std::string("the X11 idle source cannot be loaded: ") + ::dlerror();
        return nullptr;
    }
    auto connect = reinterpret_cast<VantalineX11IdleFunction>(::dlsym(module, VANTALINE_X11_IDLE_SYMBOL));
    if (!connect) {
        why = "the X11 idle source's module " + path + " has no " VANTALINE_X11_IDLE_SYMBOL;
        return nullptr;
    }
    // The module allocates the connection, and the caller owns it from here.
    return std::unique_ptr<IdleConnection>(connect());
}

} // namespace platform::x11
