/* What the saver's way of sending frames costs when nothing is drawn: an
 * override-redirect window over the screen, two MIT-SHM pixmaps, and every
 * 60 ms a PresentPixmap of one pixel at the next MSC, with completion and
 * idle events selected and a pixmap reused only once the server says it is
 * idle, as the saver does. Its CPU and the server's are the floor under the
 * saver's own figures.
 *
 *   present_floor            runs until a signal ends it
 *   present_floor FRAMES     sends FRAMES frames, then prints the median
 *                            milliseconds from a present's request to its
 *                            completion: how long a frame waits for the
 *                            vertical blank on this server
 */
#define _GNU_SOURCE
#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { TICK_US = 60000 };

static int64_t now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static void give_up(const char* why)
{
    fprintf(stderr, "present_floor: %s\n", why);
    exit(1);
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 0;
    if (argc > 2 || frames < 0)
        give_up("usage: present_floor [FRAMES]");
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        give_up("no X display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), NULL));
    xcb_present_query_version_reply_t* present = xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 2), NULL);
    xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), NULL);
    if (!present || !shm || !shm->shared_pixmaps)
        give_up("the server lacks Present or MIT-SHM pixmaps");
    free(present);
    free(shm);
    const uint8_t present_opcode = xcb_get_extension_data(c, &xcb_present_id)->major_opcode;

    const uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = { screen->black_pixel, 1 };
    xcb_create_window(c, screen->root_depth, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);

    /* Four bytes a pixel is enough for any depth the saver draws in. */
    const size_t frame_bytes = (size_t)width * height * 4;
    const int memory = memfd_create("present-floor", MFD_CLOEXEC);
    if (memory < 0 || ftruncate(memory, (off_t)(frame_bytes * 2)) != 0
        || mmap(NULL, frame_bytes * 2, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0) == MAP_FAILED)
        give_up("no shared memory");
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_shm_attach_fd(c, segment, dup(memory), 0);
    xcb_pixmap_t pixmaps[2];
    int idle[2] = { 1, 1 };
    for (int i = 0; i < 2; ++i) {
        pixmaps[i] = xcb_generate_id(c);
        xcb_shm_create_pixmap(c, pixmaps[i], window, width, height, screen->root_depth, segment,
                              (uint32_t)(frame_bytes * (size_t)i));
    }
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    const xcb_rectangle_t one_pixel = { 0, 0, 1, 1 };
    xcb_xfixes_create_region(c, region, 1, &one_pixel);
    xcb_present_select_input(c, xcb_generate_id(c), window,
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
    xcb_flush(c);

    double* waits = frames ? calloc((size_t)frames, sizeof *waits) : NULL;
    int completed = 0;
    uint32_t serial = 0;
    int on_its_way = 0;
    int64_t sent = 0;
    int64_t next = now_us() + TICK_US;
    while (!frames || completed < frames) {
        const int64_t left = next - now_us();
        if (left <= 0) {
            next += TICK_US;
            const int buffer = idle[0] ? 0 : idle[1] ? 1 : -1;
            if (!on_its_way && buffer >= 0) {
                idle[buffer] = 0;
                on_its_way = 1;
                sent = now_us();
                xcb_present_pixmap(c, window, pixmaps[buffer], ++serial, XCB_NONE, region, 0, 0, XCB_NONE, XCB_NONE,
                                   XCB_NONE, XCB_PRESENT_OPTION_NONE, 0, 0, 0, 0, NULL);
                xcb_flush(c);
            }
            continue;
        }
        struct pollfd socket = { xcb_get_file_descriptor(c), POLLIN, 0 };
        poll(&socket, 1, (int)((left + 999) / 1000));
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            const xcb_ge_generic_event_t* generic = (const xcb_ge_generic_event_t*)event;
            if ((event->response_type & 0x7F) == 0)
                give_up("the server refused a request");
            if ((event->response_type & 0x7F) == XCB_GE_GENERIC && generic->extension == present_opcode) {
                if (generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
                    on_its_way = 0;
                    if (frames)
                        waits[completed++] = (double)(now_us() - sent) / 1000.0;
                } else if (generic->event_type == XCB_PRESENT_IDLE_NOTIFY) {
                    const xcb_present_idle_notify_event_t* notice = (const xcb_present_idle_notify_event_t*)event;
                    for (int i = 0; i < 2; ++i)
                        if (pixmaps[i] == notice->pixmap)
                            idle[i] = 1;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            give_up("the X connection broke");
    }
    qsort(waits, (size_t)frames, sizeof *waits, by_value);
    printf("%.1f\n", frames % 2 ? waits[frames / 2] : (waits[frames / 2 - 1] + waits[frames / 2]) / 2);
    free(waits);
    xcb_disconnect(c);
    return 0;
}
