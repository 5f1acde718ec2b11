#include "Project1.h"
#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/app/EndSignals.h"
#include "platform/app/ToolkitModule.h"
#include "platform/controls/DialogModule.h"
#include "platform/display/FullScreenForm.h"
#include "platform/display/Screen.h"
#include "platform/wayland/Wayland.h"
#include "platform/x11/X11.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The saver's screen: native Wayland whenever a compositor answers, even
// where DISPLAY names XWayland too; otherwise X11. A compositor that takes
// the connection and never answers is passed over for X11 where there is
// one, and is the failure where there is not.
std::unique_ptr<platform::Screen> sessionScreen()
{
    std::string silent;
    if (std::unique_ptr<platform::Screen> screen = platform::wayland::connectScreen(&silent))
        return screen;
    if (!silent.empty()) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            throw platform::Exception("The display cannot be opened: " + silent);
        platform::reportCause(silent + ": the saver runs on X11 (" + display + ")");
    }
    return platform::x11::makeScreen();
}

// Qt's platforms whose display lets the program in, the session's own kind
// first, for the dialog and the error box. A platform the user names for
// Qt stands as it is.
std::optional<std::string> toolkitPlatforms(std::string& why)
{
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen)
        return chosen;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool waylandFirst = session && std::string(session) == "wayland";
    std::string x11Why;
    std::string waylandWhy;
    const bool x11 = platform::x11::serverAnswers(&x11Why);
    // Only asked where it could matter: an answering X server in a session
    // that is not Wayland's needs no compositor's word.
    const bool wayland = (waylandFirst || !x11) && platform::wayland::compositorAnswers(&waylandWhy);
    std::vector<std::string> answering;
    if (wayland)
        answering.push_back("wayland");
    if (x11)
        answering.insert(waylandFirst ? answering.end() : answering.begin(), "xcb");
    std::string platforms;
    for (const std::string& name : answering)
        platforms += (platforms.empty() ? "" : ";") + name;
    if (!platforms.empty())
        return platforms;
    // Told to end meanwhile: no cause to report.
    if (platform::endSignalWaiting())
        return std::nullopt;
    const char* wanted = std::getenv("WAYLAND_DISPLAY");
    why = waylandFirst || (wanted && *wanted && x11Why == "no display is available") ? waylandWhy : x11Why;
    return std::nullopt;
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
    platform::setDisplayChooser(toolkitPlatforms);
    return platform::runProgram(Project1, argc, argv);
}
