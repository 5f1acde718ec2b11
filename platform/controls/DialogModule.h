#pragma once

#include <functional>
#include <optional>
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

// Where the dialog's toolkit is to show its windows: the names of Qt's
// platforms whose display lets the program in, best first, as
// QT_QPA_PLATFORM takes them ("wayland;xcb"); nothing, with why, where
// none does. The executable, which knows the windowing systems, installs
// it. Qt itself would abort the whole process on a display it cannot
// reach; asked first, the program reports it like any other failure.
using DisplayChooser = std::function<std::optional<std::string>(std::string& why)>;
void setDisplayChooser(DisplayChooser chooser);

// How an error box shown through the module ended.
enum class ErrorBoxEnd {
    Dismissed, // by the user
    Interrupted, // the descriptor to watch became readable
    Unavailable, // no module or no display: the box was never shown
};

// Shows message in an error box through the dialog's module, which this
// loads, and the toolkit with it, only now: a run without an error never
// maps either. It returns when the user dismisses the box, or as soon as
// interruptFd (unless it is -1) becomes readable, which it leaves unread:
// an end signal's notice must end the program even while the box is open.
// Where the box cannot be shown, the cause goes to standard error.
ErrorBoxEnd showErrorBox(const std::string& message, int interruptFd);

// Where the module is looked for: beside the executable (a build tree), then
// in the library folder that an installation puts it in.
std::string installedDialogModule();

} // namespace platform

// What the module exports: the window of a dialog form, made by the toolkit,
// and the error box, which answers an ErrorBoxEnd.
extern "C" {
using VantalineDialogWindowFunction = platform::DialogWindow* (*)(platform::DialogForm* form);
using VantalineErrorBoxFunction = int (*)(const char* message, int interruptFd);
}
#define VANTALINE_DIALOG_WINDOW_SYMBOL "vantaline_dialog_window"
#define VANTALINE_ERROR_BOX_SYMBOL "vantaline_error_box"
