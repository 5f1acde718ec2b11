/* Prints "bell" on standard output for every bell rung on the X display,
 * so a test can see that a refused key sounded the system beep. Prints
 * "ready" once it is listening. */
#include <X11/XKBlib.h>
#include <stdio.h>

int main(void)
{
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    Display* display = XkbOpenDisplay(NULL, &event, &error, &major, &minor, NULL);
    if (!display) {
        fprintf(stderr, "bell_watch: cannot open the display with XKB\n");
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == event && ((XkbAnyEvent*)&e)->xkb_type == XkbBellNotify) {
            printf("bell\n");
            fflush(stdout);
        }
    }
}
