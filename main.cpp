#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/qt/Qt.h"
#include "platform/sdl/Sdl.h"

int main(int argc, char* argv[])
{
    platform::sdl::install();
    platform::qt::install();
    return platform::runProgram(Project1, argc, argv);
}
