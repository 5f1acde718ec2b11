// The screen guardian: started by the saver before it changes the display
// mode, with its standard input the guardian's end of a socket to the saver.
// It records the screen's RandR configuration, says Ready, and then waits.
// If the socket ends without the saver having said Released (the saver was
// killed or crashed), it puts back what the saver had changed and is still
// as the saver left it, drops the saver's record of the desktop, and ends.
// It ends at once when the X server goes away, and never outlives the saver
// by more than that restore. Its name holds nothing of the saver's, so that
// a kill by the saver's name leaves it to do its work.
#include "platform/x11/guardian/Protocol.h"
#include "platform/x11/RestorePlan.h"
#include "platform/x11/DesktopRecord.h"
#include "platform/x11/Randr.h"
#include "platform/x11/Xcb.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int SaverSocket = 0;

// The connection, closed however the guardian ends.
struct Connection {
    xcb_connection_t* connection;
    ~Connection() { xcb_disconnect(connection); }
};

// How the wait for the saver ended.
enum class SaverEnd { Gone, Released, ServerGone, Failed };

// Waits until the saver's socket ends, the saver says Released or the
// server goes away. Each Set on the way reads the configuration the saver
// set. Nothing is asked of the server while waiting, so all that can arrive
// on its connection is its end.
SaverEnd watchSaver(xcb_connection_t* connection, const xcb_screen_t& screen,
                    std::optional<randr::ScreenConfig>& saverSet)
{
    pollfd watched[2] = { { SaverSocket, POLLIN, 0 }, { xcb_get_file_descriptor(connection), POLLIN, 0 } };
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return SaverEnd::Failed;
        }
        if (watched[1].revents) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
                std::free(event);
            if (xcb_connection_has_error(connection))
                return SaverEnd::ServerGone;
        }
        if (!watched[0].revents)
            continue;
        char messages[64];
        ssize_t got = read(SaverSocket, messages, sizeof messages);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return SaverEnd::Gone;
        for (ssize_t i = 0; i < got; ++i) {
            if (messages[i] == guardian::Released)
                return SaverEnd::Released;
            if (messages[i] == guardian::Set) {
                if (std::optional<randr::ScreenConfig> now = platform::x11::readScreenConfig(connection, screen))
                    saverSet = std::move(*now);
            }
        }
    }
}

// The saver is gone without giving the screen back. A CRTC or size the
// server refuses is left as it is; the rest is still put back. The saver's
// record of the desktop goes too: there is nothing left in it to do.
void putDesktopBack(xcb_connection_t* connection, const xcb_screen_t& screen, const randr::ScreenConfig& original,
                    const std::optional<randr::ScreenConfig>& saverSet, pid_t saver)
{
    std::string why;
    if (!platform::x11::putBack(connection, screen, original, saverSet ? &*saverSet : nullptr, &why))
        std::fprintf(stderr, "screen-guardian: %s\n", why.c_str());
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string record = platform::x11::DesktopRecord::path(display, saver);
        if (!record.empty())
            unlink(record.c_str());
    }
}

} // namespace

int main()
{
    // The saver is the parent until it dies; its record of the desktop is
    // named for it.
    const pid_t saver = getppid();
    int screenNumber = 0;
    const Connection server { xcb_connect(nullptr, &screenNumber) };
    xcb_connection_t* connection = server.connection;
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "screen-guardian: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = platform::x11::screenOf(connection, screenNumber);
    // Without RandR 1.3 there is no configuration this guardian can record;
    // the saver carries on unguarded.
    std::optional<randr::ScreenConfig> original;
    if (screen && platform::x11::haveRandr(connection))
        original = platform::x11::readScreenConfig(connection, *screen);
    if (!original) {
        std::fprintf(stderr, "screen-guardian: the display has no RandR 1.3\n");
        return 1;
    }
    if (send(SaverSocket, &guardian::Ready, 1, MSG_NOSIGNAL) != 1)
        return 0;

    std::optional<randr::ScreenConfig> saverSet;
    switch (watchSaver(connection, *screen, saverSet)) {
    case SaverEnd::Released:
        return 0;
    case SaverEnd::ServerGone:
        // The server is gone, and with it every mode there was to put back.
        return 0;
    case SaverEnd::Failed:
        return 1;
    case SaverEnd::Gone:
        break;
    }
    putDesktopBack(connection, *screen, *original, saverSet, saver);
    return 0;
}
