#pragma once

#include <string>

namespace platform {

class DialogForm;
class DialogWindow;

// The dialog's window is made by the toolkit's module (app/ToolkitModule),
// loaded only when a dialog is first shown.
//
// Installs DialogForm's window factory so that the first dialog shown loads
// the module at path (an empty path: the installed one, found from where the
// executable is). If the module cannot be loaded, showing the dialog throws
// an Exception that names it.
void useDialogModule(std::string path = {});

} // namespace platform

// What the module exports for a dialog form: its window, made by the
// toolkit.
extern "C" {
using VantalineDialogWindowFunction = platform::DialogWindow* (*)(platform::DialogForm* form);
}
#define VANTALINE_DIALOG_WINDOW_SYMBOL "vantaline_dialog_window"
