#include "platform/controls/DialogModule.h"

#include "platform/app/Exception.h"
#include "platform/controls/DialogForm.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <memory>

#ifndef VANTALINE_DIALOG_MODULE_NAME
#define VANTALINE_DIALOG_MODULE_NAME "vantaline-dialog.so"
#endif
#ifndef VANTALINE_DIALOG_MODULE_DIR
#define VANTALINE_DIALOG_MODULE_DIR "../lib/vantaline"
#endif

namespace platform {

namespace {

std::string executableDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string whole(path, static_cast<std::size_t>(length));
    const std::size_t slash = whole.rfind('/');
    return slash == std::string::npos ? "." : whole.substr(0, slash);
}

bool readable(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

} // namespace

std::string installedDialogModule()
{
    const std::string directory = executableDirectory();
    const std::string beside = directory + "/" VANTALINE_DIALOG_MODULE_NAME;
    if (readable(beside))
        return beside;
    return directory + "/" VANTALINE_DIALOG_MODULE_DIR "/" VANTALINE_DIALOG_MODULE_NAME;
}

void useDialogModule(std::string path)
{
    DialogForm::setWindowFactory([path = std::move(path)](DialogForm& form) -> std::unique_ptr<DialogWindow> {
        // Loaded once and kept: its code runs until the program ends.
        static VantalineDialogWindowFunction make = nullptr;
        if (!make) {
            const std::string module = path.empty() ? installedDialogModule() : path;
            void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library)
                throw Exception(std::string("The dialog cannot be shown: its module cannot be loaded: ") + ::dlerror());
            make = reinterpret_cast<VantalineDialogWindowFunction>(::dlsym(library, VANTALINE_DIALOG_WINDOW_SYMBOL));
            if (!make)
                throw Exception("The dialog cannot be shown: " + module + " is not the dialog's module");
        }
        return std::unique_ptr<DialogWindow>(make(&form));
    });
}

} // namespace platform
