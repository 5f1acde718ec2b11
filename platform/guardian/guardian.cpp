// vantaline-guardian: started by the saver before it changes the display
// mode, with its standard input the guardian's end of a socket to the saver.
// It records the screen's RandR configuration, says Ready, and then waits.
// If the socket ends without the saver having said Released (the saver was
// killed or crashed), it puts back what the saver had changed and is still
// as the saver left it, and ends. It ends at once when the X server goes
// away, and never outlives the saver by more than that restore.
#include "platform/guardian/Protocol.h"
#include "platform/guardian/RestorePlan.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int SaverSocket = 0;

extern "C" int endWithServer(Display*)
{
    // The server is gone, and with it every mode there was to put back.
    _exit(0);
}

extern "C" int ignoreError(Display*, XErrorEvent*)
{
    // A CRTC or size the server refuses is left as it is; the rest is
    // still put back.
    return 0;
}

guardian::ScreenConfig readConfig(Display* display, Window root, bool withPhysicalSize)
{
    guardian::ScreenConfig config;
    Window rootReturn;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    // Xlib's own idea of the screen's size is what it was at connection;
    // the server's is the one that counts.
    XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth);
    config.width = static_cast<int>(width);
    config.height = static_cast<int>(height);
    if (withPhysicalSize) {
        int screen = DefaultScreen(display);
        config.mmWidth = DisplayWidthMM(display, screen);
        config.mmHeight = DisplayHeightMM(display, screen);
    }
    config.primary = XRRGetOutputPrimary(display, root);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return config;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!info)
            continue;
        guardian::CrtcConfig crtc;
        crtc.crtc = resources->crtcs[i];
        crtc.mode = info->mode;
        crtc.x = info->x;
        crtc.y = info->y;
        crtc.width = info->width;
        crtc.height = info->height;
        crtc.rotation = info->rotation;
        crtc.outputs.assign(info->outputs, info->outputs + info->noutput);
        std::sort(crtc.outputs.begin(), crtc.outputs.end());
        config.crtcs.push_back(std::move(crtc));
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(resources);
    return config;
}

void apply(Display* display, Window root, const guardian::RestorePlan& plan)
{
    XGrabServer(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources) {
        for (guardian::Id crtc : plan.switchOff)
            XRRSetCrtcConfig(display, resources, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
        if (plan.screenSize) {
            XRRSetScreenSize(display, root, plan.screenSize->width, plan.screenSize->height,
                             plan.screenSize->mmWidth, plan.screenSize->mmHeight);
        }
        for (const guardian::CrtcConfig& crtc : plan.crtcs) {
            std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
            XRRSetCrtcConfig(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode,
                             static_cast<Rotation>(crtc.rotation), outputs.data(), static_cast<int>(outputs.size()));
        }
        XRRFreeScreenResources(resources);
    }
    if (plan.primary)
        XRRSetOutputPrimary(display, root, *plan.primary);
    XUngrabServer(display);
    XSync(display, False);
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantaline-guardian: cannot open the display\n");
        return 1;
    }
    XSetIOErrorHandler(endWithServer);
    XSetErrorHandler(ignoreError);
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || major < 1 || (major == 1 && minor < 3)) {
        // Without RandR 1.3 there is no configuration this guardian can
        // record; the saver carries on unguarded.
        std::fprintf(stderr, "vantaline-guardian: the display has no RandR 1.3\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    const guardian::ScreenConfig original = readConfig(display, root, true);
    guardian::ScreenConfig saverSet;
    bool saverHasSet = false;

    if (send(SaverSocket, &guardian::Ready, 1, MSG_NOSIGNAL) != 1)
        return 0;

    pollfd watched[2] = { { SaverSocket, POLLIN, 0 }, { ConnectionNumber(display), POLLIN, 0 } };
    for (;;) {
        // Nothing is asked of the server while waiting, so all that can
        // arrive on its connection is its end; reading it then runs the
        // I/O error handler.
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[1].revents) {
            while (XEventsQueued(display, QueuedAfterReading) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        if (!watched[0].revents)
            continue;
        char messages[64];
        ssize_t got = read(SaverSocket, messages, sizeof messages);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (messages[i] == guardian::Released)
                return 0;
            if (messages[i] == guardian::Set) {
                saverSet = readConfig(display, root, false);
                saverHasSet = true;
            }
        }
    }

    // The saver is gone without giving the screen back.
    guardian::RestorePlan plan = planRestore(original, saverHasSet ? &saverSet : nullptr, readConfig(display, root, false));
    if (!plan.empty())
        apply(display, root, plan);
    XCloseDisplay(display);
    return 0;
}
