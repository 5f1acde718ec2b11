/* Starts a program and reports the milliseconds until a strip of the root
 * window stops being black: the saver's first presented frame. Usage:
 * first_frame X Y WIDTH PROGRAM ARGS...  Prints the time, then ends the
 * program with SIGTERM. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: first_frame X Y WIDTH PROGRAM ARGS...\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]), width = atoi(argv[3]);
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    Window root = DefaultRootWindow(display);
    double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    double found = -1;
    while (now_ms() - start < 5000) {
        XImage* strip = XGetImage(display, root, x, y, (unsigned)width, 1, AllPlanes, ZPixmap);
        if (strip) {
            for (int i = 0; i < width && found < 0; ++i)
                if (XGetPixel(strip, i, 0) != 0)
                    found = now_ms() - start;
            XDestroyImage(strip);
        }
        if (found >= 0)
            break;
        usleep(1000);
    }
    printf("%.1f\n", found);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return found >= 0 ? 0 : 1;
}
