/* frame_wait WINDOW COUNT SECONDS: waits until COUNT frames have been drawn
 * into the window from now on, and exits 0. A frame is a burst of damage to
 * the window (X Damage extension); bursts less than 5 ms apart are one
 * frame. COUNT 0 waits instead until the window shows a frame: until it
 * holds any pixel that is not black.
 * Exits 1 when the time is up, 3 when the window goes away (its owner
 * ended), 2 on bad arguments or a display without Damage; each says why
 * on standard error. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        gone = 1;
    return 0;
}

/* Whether the window shows anything but black. */
static int lit(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0;
    XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int any = 0;
    for (int y = 0; y < attributes.height && !any; ++y)
        for (int x = 0; x < attributes.width && !any; ++x)
            any = XGetPixel(image, x, y) != 0;
    XDestroyImage(image);
    return any;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: frame_wait WINDOW COUNT SECONDS\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "frame_wait: cannot open the display\n");
        return 2;
    }
    int event_base, error_base;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        fprintf(stderr, "frame_wait: the display has no Damage extension\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    Window window = (Window)strtoul(argv[1], NULL, 0);
    int wanted = atoi(argv[2]);
    double end = now_ms() + atof(argv[3]) * 1000.0, last = -1000.0;
    XSelectInput(display, window, StructureNotifyMask);
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    int frames = 0;
    const int untilLit = wanted == 0;
    if (untilLit) {
        if (lit(display, window))
            return 0;
        wanted = 1;
    }
    struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
    while (!gone && frames < wanted) {
        double left = end - now_ms();
        if (left <= 0)
            break;
        while (XPending(display) && frames < wanted) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == event_base + XDamageNotify) {
                double t = now_ms();
                if (untilLit)
                    frames = lit(display, window);
                else if (t - last >= 5.0)
                    ++frames;
                last = t;
            } else if (event.type == DestroyNotify) {
                gone = 1;
            }
        }
        if (frames < wanted && !gone)
            poll(&fd, 1, left < 100 ? (int)left + 1 : 100);
    }
    if (frames >= wanted)
        return 0;
    if (gone) {
        fprintf(stderr, "frame_wait: the window went away after %d of %d frames\n", frames, wanted);
        return 3;
    }
    if (untilLit)
        fprintf(stderr, "frame_wait: the window showed nothing but black for %s s\n", argv[3]);
    else
        fprintf(stderr, "frame_wait: %d of %d frames in %s s\n", frames, wanted, argv[3]);
    return 1;
}
