#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The toolkit lives in a module of its own, vantaline-dialog.so,
// loaded only when the program first shows a dialog or an error box: a run
// that shows neither (the saver) never loads the toolkit, nor maps a byte
// of it. This is its loader, which the dialog's form (controls/) and every
// back-end's error box go through.

// Where the toolkit is to show its windows: the toolkit's names for the
// windowing systems whose display lets the program in, best first, in the
// list form the toolkit takes; nothing, with why, where none does. The
// executable, which knows the windowing systems, installs it. The toolkit
// itself would abort the whole process on a display it cannot reach;
// asked first, the program reports it like any other failure.
using DisplayChooser = std::function<std::optional<std::string>(std::string& why)>;
void setDisplayChooser(DisplayChooser chooser);

// Points the toolkit, about to start, at a display that answers: false,
// with why, where none does. The toolkit takes what was chosen as it
// starts (chosenDisplays); once a display is chosen, later calls keep it.
bool chooseDisplay(std::string& why);

// What chooseDisplay chose, in the toolkit's own names; empty before, or
// where no chooser is installed.
const std::string& chosenDisplays();

// Loads the module at path (an empty path: the installed one, found from
// where the executable is) at its first use, instead of the installed one.
void setToolkitModule(std::string path);

// A function the module exports. Throws Exception, naming the cause, where
// the module cannot be loaded or lacks it.
void* toolkitFunction(const char* symbol);

// How an error box shown through the module ended.
enum class ErrorBoxEnd {
    Dismissed, // by the user
    Interrupted, // the descriptor to watch became readable
    Unavailable, // no module or no display: the box was never shown
};

// Shows message in an error box through the toolkit's module, which this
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

// What the module exports for an error box, which answers an ErrorBoxEnd.
extern "C" {
using VantalineErrorBoxFunction = int (*)(const char* message, int interruptFd);
}
#define VANTALINE_ERROR_BOX_SYMBOL "vantaline_error_box"
