#include "platform/qt/QtStart.h"

#include "platform/app/Exception.h"

#include <QApplication>

#include <cerrno>
#include <cstdlib>

namespace platform {

QApplication* startQt()
{
    if (QCoreApplication::instance())
        return nullptr;
    // Without a display Qt would abort the process with a core dump; report
    // it like any other failure instead.
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        throw Exception("The display cannot be opened: no display is available");
    // Qt keeps references to these for the application's lifetime. Only the
    // program's name is passed: the command line is the program's, not Qt's.
    static int argc = 1;
    static char* argv[] = { program_invocation_name, nullptr };
    return new QApplication(argc, argv);
}

} // namespace platform
