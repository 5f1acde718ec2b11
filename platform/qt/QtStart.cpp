#include "platform/qt/QtStart.h"

#include "platform/app/Exception.h"
#include "platform/app/ToolkitModule.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QScreen>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// Qt aborts the whole process where none of the platforms it is told to
// use has its plugin installed (qt6-wayland missing, say): those without
// one are left out here, and none left is reported as a failure.
void keepInstalledPlatforms()
{
    const QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    if (wanted.isEmpty() || qEnvironmentVariableIsSet("QT_PLUGIN_PATH")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH"))
        return;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    QByteArrayList installed;
    for (const QByteArray& name : wanted.split(';')) {
        const QString base = "libq" + QString::fromUtf8(name);
        if (plugins.exists(base + ".so") || plugins.exists(base + "-generic.so"))
            installed.append(name);
    }
    if (installed.isEmpty())
        throw Exception("The display cannot be opened: Qt has no platform plugin for " + wanted.toStdString());
    qputenv("QT_QPA_PLATFORM", installed.join(';'));
}

} // namespace

QApplication* startQt()
{
    if (QCoreApplication::instance()) {
        requirePaintableScreen();
        return nullptr;
    }
    // The platforms whose display lets the program in, as the program
    // chose them before it loaded Qt.
    if (const std::string& chosen = chosenDisplays(); !chosen.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(chosen));
    // Without a display Qt would abort the process with a core dump; report
    // it like any other failure instead.
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        throw Exception("The display cannot be opened: no display is available");
    keepInstalledPlatforms();
    // Without a session bus, libdbus would start one for Qt through
    // dbus-launch (where dbus-x11 is installed), and that bus and its
    // launcher would outlive the program, one more for every run an idle
    // launcher makes. Qt runs as well without a bus.
    if (unset("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Qt keeps references to these for the application's lifetime. Only the
    // program's name is passed: the command line is the program's, not Qt's.
    static int argc = 1;
    static char* argv[] = { program_invocation_name, nullptr };
    auto* application = new QApplication(argc, argv);
    requirePaintableScreen();
    return application;
}

void requirePaintableScreen()
{
    // Qt paints its widgets into images of the screen's own pixel format,
    // and has none for fewer than 15 bits a pixel (an 8-bit X server's
    // visuals): there a window is mapped but never painted, and its keys go
    // to something nobody can see.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw Exception("The display cannot be opened: it has no screen");
    if (const int depth = screen->depth(); depth < 15)
        throw Exception("The display cannot be used: Qt cannot paint on a screen of depth " + std::to_string(depth));
}

} // namespace platform
