#pragma once

#include <string>
#include <vector>

enum class RunMode {
    Saver, // the full-screen saver itself
    Settings, // the speed dialog
};

// Only the first argument counts: "/S" in any case selects the saver,
// everything else (nothing, "/c", "/p 1234", "/S:1", "-s" ...) the dialog.
RunMode RunModeOf(const std::vector<std::string>& arguments);

// The program: decides the mode, creates that mode's windows in order and
// runs the message loop. Returns the exit status.
int Project1(int argc, char* argv[]);
