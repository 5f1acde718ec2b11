/*
 * Picks saver or settings mode from the first command-line argument, creates both forms with that
 * mode's form first, then runs the application's message loop.
 */
#include "Project1.h"

#include "dialog/Unit2.h"
#include "platform/app/Application.h"
#include "saver/Unit1.h"

#include <algorithm>
#include <cctype>

RunMode RunModeOf(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return RunMode::Settings;
    std::string first = arguments.front();
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return first == "/S" ? RunMode::Saver : RunMode::Settings;
}

int Project1(int argc, char* argv[])
{
    using platform::Application;
    platform::TApplication application;
    // Skips argv[0], the program name; std::min keeps the range empty instead of past the end when
    // argc is 0.
    if (RunModeOf(std::vector<std::string>(argv + std::min(argc, 1), argv + argc)) == RunMode::Saver) {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    } else {
        Application->CreateForm(Form2);
        Application->CreateForm(Form1);
    }
    Application->Run();
    return 0;
}
