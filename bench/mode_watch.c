/* Waits until a monitor's mode becomes WIDTHxHEIGHT, as RandR reports a
 * CRTC's change (the saver leaves the screen's size alone), and prints
 * the wall-clock time of the notice in milliseconds since the
 * epoch; "ready" on stderr once it listens. Usage: mode_watch WIDTH HEIGHT */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    int width = atoi(argv[1]), height = atoi(argv[2]);
    Display* display = XOpenDisplay(NULL);
    int eventBase, errorBase;
    if (!display || !XRRQueryExtension(display, &eventBase, &errorBase))
        return 2;
    Window root = DefaultRootWindow(display);
    XRRSelectInput(display, root, RRCrtcChangeNotifyMask);
    XSync(display, False);
    fprintf(stderr, "ready\n");
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != eventBase + RRNotify || ((XRRNotifyEvent*)&event)->subtype != RRNotify_CrtcChange)
            continue;
        XRRCrtcChangeNotifyEvent* change = (XRRCrtcChangeNotifyEvent*)&event;
        if (change->mode != None && (int)change->width == width && (int)change->height == height) {
            printf("%.0f\n", now_ms());
            return 0;
        }
    }
}
