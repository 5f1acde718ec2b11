#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/controls/DialogModule.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/Screen.h"
#include "platform/sdl/Sdl.h"
#include "platform/wayland/Wayland.h"

namespace {

// The saver's screen: native Wayland whenever a compositor answers, even
// where DISPLAY names XWayland too; otherwise X11.
std::unique_ptr<platform::Screen> sessionScreen()
{
    if (std::unique_ptr<platform::Screen> screen = platform::wayland::connectScreen())
        return screen;
    return platform::sdl::makeScreen();
}

} // namespace

int main(int argc, char* argv[])
{
    platform::holdEndSignals();
    platform::FullScreenForm::setScreenFactory(sessionScreen);
    platform::useDialogModule();
    return platform::runProgram(Project1, argc, argv);
}
