#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/controls/DialogModule.h"
#include "platform/x11/X11.h"

int main(int argc, char* argv[])
{
    platform::holdEndSignals();
    // Before anything else, in either mode: a saver that died with its
    // guardian may have left the desktop in its mode.
    platform::x11::recoverDesktop();
    platform::x11::install();
    platform::useDialogModule();
    return platform::runProgram(Project1, argc, argv);
}
