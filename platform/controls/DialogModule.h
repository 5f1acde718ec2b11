#pragma once

#include <string>

namespace platform {

class DialogForm;
class DialogWindow;

// The dialog's toolkit lives in a module of its own, loaded only when a
// dialog is first shown: a run that never shows a dialog (the saver) never
// loads the toolkit, nor maps a byte of it.
//
// Installs DialogForm's window factory so that the first dialog shown loads
// the module at path (an empty path: the installed one, found from where the
// executable is). If the module cannot be loaded, showing the dialog throws
// an Exception that names it.
void useDialogModule(std::string path = {});

// Where the module is looked for: beside the executable (a build tree), then
// in the library folder that an installation puts it in.
std::string installedDialogModule();

} // namespace platform

// What the module exports: the window of a dialog form, made by the toolkit.
extern "C" {
using VantalineDialogWindowFunction = platform::DialogWindow* (*)(platform::DialogForm* form);
}
#define VANTALINE_DIALOG_WINDOW_SYMBOL "vantaline_dialog_window"
