/*
 * Points the toolkit loader at a module path and installs DialogForm's window factory. The factory
 * runs when a form is first shown: it chooses a display, then fetches the module's window-making
 * function and calls it with the form.
 */
#include "platform/controls/DialogModule.h"

#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/app/ToolkitModule.h"
#include "platform/controls/DialogForm.h"

#include <memory>

namespace platform {

void useDialogModule(std::string path)
{
    setToolkitModule(std::move(path));
    // The display is chosen at most once across all forms. Later forms reuse that choice.
    DialogForm::setWindowFactory([](DialogForm& form) -> std::unique_ptr<DialogWindow> {
        std::string why;
        if (!chooseDisplay(why)) {
            // Told to end while a display was being asked: that is no failure.
            haltIfEndSignalled();
            throw Exception("The display cannot be opened: " + why);
        }
        VantalineDialogWindowFunction make = nullptr;
        try {
            make = reinterpret_cast<VantalineDialogWindowFunction>(toolkitFunction(VANTALINE_DIALOG_WINDOW_SYMBOL));
        } catch (const Exception& error) {
            // Load or lookup failures are rethrown with a dialog-specific prefix.
            throw Exception(std::string("The dialog cannot be shown: ") + error.what());
        }
        // The form takes ownership of the raw window pointer the module returns.
        return std::unique_ptr<DialogWindow>(make(&form));
    });
}

} // namespace platform
