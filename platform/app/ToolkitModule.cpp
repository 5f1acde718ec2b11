/*
 * Loads the toolkit's shared module with dlopen the first time one of its functions is needed, and
 * hands out its exported functions by name. The module path, the display chooser and the chosen
 * display list are function-local statics, created on first use and shared by every caller.
 * setToolkitModule and setDisplayChooser take effect only if called before the first load or the
 * first successful choice, because each of those happens once. showErrorBox ties the steps
 * together: it chooses a display, looks up the error-box symbol, calls it and maps the int it
 * returns onto ErrorBoxEnd.
 */
#include "platform/app/ToolkitModule.h"

#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/app/ModulePath.h"

#include <dlfcn.h>

#ifndef VANTALINE_DIALOG_MODULE_NAME
#define VANTALINE_DIALOG_MODULE_NAME "vantaline-dialog.so"
#endif
#ifndef VANTALINE_DIALOG_MODULE_DIR
#define VANTALINE_DIALOG_MODULE_DIR "../lib/vantaline"
#endif

namespace platform {

namespace {

std::string& modulePath()
{
    static std::string path;
    return path;
}

DisplayChooser& displayChooser()
{
    static DisplayChooser chooser;
    return chooser;
}

std::string& chosen()
{
    static std::string platforms;
    return platforms;
}

// The module, loaded at the first need and kept: its code runs until the
// program ends. Throws Exception, naming the cause, if it cannot be loaded.
void* loadedModule()
{
    static void* library = nullptr;
    if (!library) {
        // An empty override means the installed module, which is looked up again on each load
        // attempt.
        const std::string module = modulePath().empty() ? installedDialogModule() : modulePath();
        // RTLD_NOW resolves every symbol at load, so a broken module fails here and not partway
        // through a call. The handle is never closed.
        library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A failed load leaves library null, so the next call tries to load the module again.
        if (!library)
            throw Exception(std::string("its module cannot be loaded: ") + ::dlerror());
    }
    return library;
}

} // namespace

bool chooseDisplay(std::string& why)
{
    // The toolkit starts once, on the first choice: asking again would only
    // reach for the displays again.
    static bool made = false;
    // With no chooser installed this succeeds and chosenDisplays stays empty. A chooser that
    // answers nothing leaves made false, so the next call asks it again.
    if (made || !displayChooser())
        return true;
    const std::optional<std::string> platforms = displayChooser()(why);
    if (!platforms)
        return false;
    chosen() = *platforms;
    made = true;
    return true;
}

const std::string& chosenDisplays()
{
    return chosen();
}

void setToolkitModule(std::string path)
{
    modulePath() = std::move(path);
}

void* toolkitFunction(const char* symbol)
{
    void* function = ::dlsym(loadedModule(), symbol);
    if (!function)
        throw Exception(std::string("the module has no ") + symbol);
    return function;
}

std::string installedDialogModule()
{
    return platform::findModule(VANTALINE_DIALOG_MODULE_NAME, VANTALINE_DIALOG_MODULE_DIR);
}

void setDisplayChooser(DisplayChooser chooser)
{
    displayChooser() = std::move(chooser);
}

ErrorBoxEnd showErrorBox(const std::string& message, int interruptFd)
{
    // The if-initializer keeps why scoped to the check. An empty why means the chooser gave no
    // cause, and then nothing is reported.
    if (std::string why; !chooseDisplay(why)) {
        if (!why.empty())
            reportCause("the error box cannot be shown: " + why);
        return ErrorBoxEnd::Unavailable;
    }
    VantalineErrorBoxFunction show = nullptr;
    try {
        show = reinterpret_cast<VantalineErrorBoxFunction>(toolkitFunction(VANTALINE_ERROR_BOX_SYMBOL));
    } catch (const Exception& error) {
        reportCause(std::string("the error box cannot be shown: ") + error.what());
        return ErrorBoxEnd::Unavailable;
    }
    const int end = show(message.c_str(), interruptFd);
    // Dismissed is 0 and Interrupted is 1, as the enum's first two values. Any other return, such
    // as 2 or -1, becomes Unavailable.
    return end == static_cast<int>(ErrorBoxEnd::Dismissed) || end == static_cast<int>(ErrorBoxEnd::Interrupted)
        ? static_cast<ErrorBoxEnd>(end)
        : ErrorBoxEnd::Unavailable;
}

} // namespace platform
