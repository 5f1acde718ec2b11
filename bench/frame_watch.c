/* Prints the time in milliseconds (CLOCK_MONOTONIC) of every frame drawn
 * into a window, one a line, until the window goes away or a number of
 * seconds has passed: frame_watch WINDOW_ID SECONDS.
 * A frame is a burst of damage to the window; bursts less than 5 ms apart
 * are one frame. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int gone = 0;
static int on_error(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    gone = 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: frame_watch WINDOW_ID SECONDS\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    int event_base, error_base;
    if (!XDamageQueryExtension(display, &event_base, &error_base))
        return 1;
    XSetErrorHandler(on_error);
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    double end = now_ms() + atof(argv[2]) * 1000.0, last = -1000.0;
    struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
    while (!gone && now_ms() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == event_base + XDamageNotify) {
                double t = now_ms();
                if (t - last >= 5.0)
                    printf("%.3f\n", t);
                last = t;
            } else if (event.type == DestroyNotify) {
                gone = 1;
            }
        }
        poll(&fd, 1, 100);
    }
    fflush(stdout);
    return 0;
}
