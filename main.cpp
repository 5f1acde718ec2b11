#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/controls/DialogModule.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/Screen.h"
#include "platform/wayland/Wayland.h"
#include "platform/x11/X11.h"

namespace {

// The saver's screen: native Wayland whenever a compositor answers, even
// where DISPLAY names XWayland too; otherwise X11.
std::unique_ptr<platform::Screen> sessionScreen()
{
    if (std::unique_ptr<platform::Screen> screen = platform::wayland::connectScreen())
        return screen;
    return platform::x11::makeScreen();
}

} // namespace

int main(int argc, char* argv[])
{
    platform::holdEndSignals();
    // Before anything else, in either mode: a saver that died with its
    // guardian may have left the desktop in its mode.
    platform::x11::recoverDesktop();
    platform::FullScreenForm::setScreenFactory(sessionScreen);
    platform::useDialogModule();
    return platform::runProgram(Project1, argc, argv);
}
