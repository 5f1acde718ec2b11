#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/app/EndSignals.h"
#include "platform/controls/DialogModule.h"
#include "platform/sdl/Sdl.h"

int main(int argc, char* argv[])
{
    platform::holdEndSignals();
    platform::sdl::install();
    platform::useDialogModule();
    return platform::runProgram(Project1, argc, argv);
}
