/* screen_shots COUNT INTERVAL_MS PREFIX: takes COUNT pictures of the root
 * window, INTERVAL_MS apart, from one connection, so that each takes a few
 * milliseconds instead of the tens a new xwd or import process needs. Saves
 * them as PREFIX1.ppm, PREFIX2.ppm... once all are taken, and prints for
 * each "N START END": when the request for it was sent and when its answer
 * had come, in milliseconds of the monotonic clock. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* The value of a pixel's channel under the mask, scaled to 0..255. */
static unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    unsigned long max = mask >> shift;
    return (unsigned)(((pixel & mask) >> shift) * 255 / max);
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    int count = atoi(argv[1]);
    double interval = atof(argv[2]);
    Display *display = XOpenDisplay(NULL);
    if (!display || count < 1)
        return 1;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    Visual *visual = attributes.visual;

    XImage **images = calloc((size_t)count, sizeof *images);
    double *start = calloc((size_t)count, sizeof *start), *end = calloc((size_t)count, sizeof *end);
    if (!images || !start || !end)
        return 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            double wait = start[i - 1] + interval - now_ms();
            if (wait > 0) {
                struct timespec t = { (time_t)(wait / 1000), (long)((wait - (time_t)(wait / 1000) * 1000) * 1e6) };
                nanosleep(&t, NULL);
            }
        }
        start[i] = now_ms();
        images[i] = XGetImage(display, root, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height, AllPlanes, ZPixmap);
        end[i] = now_ms();
        if (!images[i])
            return 1;
    }
    for (int i = 0; i < count; ++i) {
        char name[4096];
        snprintf(name, sizeof name, "%s%d.ppm", argv[3], i + 1);
        FILE *file = fopen(name, "wb");
        if (!file)
            return 1;
        fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                unsigned long pixel = XGetPixel(images[i], x, y);
                fputc((int)channel(pixel, visual->red_mask), file);
                fputc((int)channel(pixel, visual->green_mask), file);
                fputc((int)channel(pixel, visual->blue_mask), file);
            }
        if (fclose(file) != 0)
            return 1;
        XDestroyImage(images[i]);
        printf("%d %.1f %.1f\n", i + 1, start[i], end[i]);
    }
    free(images);
    free(start);
    free(end);
    XCloseDisplay(display);
    return 0;
}
