#include "Project1.h"
#include "platform/Application.h"

int main(int argc, char* argv[])
{
    return platform::runProgram(Project1, argc, argv);
}
