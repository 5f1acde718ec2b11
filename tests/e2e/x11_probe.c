/* An X client that looks at and acts on the saver from outside, on XCB:
 *
 *   x11_probe present-watch SECONDS WINDOW
 *       prints the Present completions of the window over the seconds, one
 *       "KIND MODE SERIAL MSC UST" a line (KIND pixmap or msc; MODE copy,
 *       flip, skip or suboptimal), as any client may select them.
 *   x11_probe grab
 *       tries once to grab the keyboard: prints the outcome (grabbed,
 *       already-grabbed, frozen, ...) and fails unless it got it.
 *   x11_probe hold-grab MILLISECONDS
 *       grabs the keyboard (failing at once if it cannot), prints "held",
 *       keeps it for the time, lets it go and prints "released".
 *   x11_probe window X Y WIDTH HEIGHT NAME
 *       maps an ordinary white window, prints its id and stays until ended.
 *   x11_probe raise-watch WINDOW SAVER
 *       raises the window (or the frame a window manager put it in) and
 *       waits until every window of the saver's class is above it again:
 *       prints "covered after N frames", N the saver window's frames that
 *       completed after the raise took effect, or "not covered" after 3 s.
 *   x11_probe map-watch X Y WIDTH HEIGHT SAVER
 *       the same for a white override-redirect window that it maps there
 *       (as a notification or a menu would be).
 *   x11_probe randr-watch
 *       prints "ready" once it listens, then a line "crtc CRTC MODE WxH+X+Y"
 *       for every change of a CRTC that RandR reports, until ended.
 */
#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static xcb_connection_t *c;
static xcb_screen_t *screen;

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static xcb_window_t parse_window(const char *text)
{
    return (xcb_window_t)strtoul(text, NULL, 0);
}

static void select_present(xcb_window_t window)
{
    xcb_present_select_input(c, xcb_generate_id(c), window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
}

static uint8_t present_opcode(void)
{
    const xcb_query_extension_reply_t *present = xcb_get_extension_data(c, &xcb_present_id);
    if (!present || !present->present) {
        fprintf(stderr, "x11_probe: no Present extension\n");
        exit(2);
    }
    xcb_present_query_version_reply_t *version =
        xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 2), NULL);
    free(version);
    return present->major_opcode;
}

/* The Present completion in an event, or NULL. */
static const xcb_present_complete_notify_event_t *completion(const xcb_generic_event_t *event, uint8_t opcode)
{
    const xcb_ge_generic_event_t *generic = (const xcb_ge_generic_event_t *)event;
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || generic->extension != opcode
        || generic->event_type != XCB_PRESENT_COMPLETE_NOTIFY)
        return NULL;
    return (const xcb_present_complete_notify_event_t *)event;
}

static int present_watch(double seconds, xcb_window_t window)
{
    static const char *modes[] = { "copy", "flip", "skip", "suboptimal" };
    uint8_t opcode = present_opcode();
    select_present(window);
    xcb_flush(c);
    double end = now_ms() + seconds * 1000.0;
    while (now_ms() < end) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                return 1;
            usleep(1000);
            continue;
        }
        const xcb_present_complete_notify_event_t *done = completion(event, opcode);
        if (done) {
            printf("%s %s %u %llu %llu\n", done->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP ? "pixmap" : "msc",
                   done->mode < 4 ? modes[done->mode] : "unknown", done->serial, (unsigned long long)done->msc,
                   (unsigned long long)done->ust);
            fflush(stdout);
        } else if ((event->response_type & 0x7f) == 0) {
            fprintf(stderr, "x11_probe: X error %u\n", ((xcb_generic_error_t *)event)->error_code);
            free(event);
            return 1;
        }
        free(event);
    }
    return 0;
}

static const char *grab_status(uint8_t status)
{
    switch (status) {
    case XCB_GRAB_STATUS_SUCCESS: return "grabbed";
    case XCB_GRAB_STATUS_ALREADY_GRABBED: return "already-grabbed";
    case XCB_GRAB_STATUS_INVALID_TIME: return "invalid-time";
    case XCB_GRAB_STATUS_NOT_VIEWABLE: return "not-viewable";
    case XCB_GRAB_STATUS_FROZEN: return "frozen";
    default: return "unknown";
    }
}

static int grab_keyboard(void)
{
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), NULL);
    uint8_t status = reply ? reply->status : XCB_GRAB_STATUS_NOT_VIEWABLE;
    free(reply);
    printf("%s\n", grab_status(status));
    fflush(stdout);
    return status == XCB_GRAB_STATUS_SUCCESS ? 0 : 1;
}

static xcb_window_t make_window(int x, int y, int width, int height, int override_redirect, const char *name)
{
    xcb_window_t window = xcb_generate_id(c);
    uint32_t values[] = { screen->white_pixel, (uint32_t)override_redirect };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, (int16_t)x, (int16_t)y, (uint16_t)width,
                      (uint16_t)height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (name)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            (uint32_t)strlen(name), name);
    xcb_map_window(c, window);
    return window;
}

/* The child of the root that holds the window: the window itself, or the
 * frame a window manager put it in. */
static xcb_window_t toplevel(xcb_window_t window)
{
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), NULL);
        if (!tree)
            return window;
        xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == screen->root || parent == XCB_NONE)
            return window;
        window = parent;
    }
}

static int saver_class(xcb_window_t window)
{
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), NULL);
    int ours = property && xcb_get_property_value_length(property) >= 9
        && memcmp(xcb_get_property_value(property), "vantaline", 9) == 0;
    free(property);
    return ours;
}

/* Whether every window of the saver's class lies above the intruder. */
static int covered(xcb_window_t intruder)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), NULL);
    if (!tree)
        return 0;
    xcb_window_t *children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree), seen = 0, ok = 1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == intruder)
            seen = 1;
        else if (!seen && saver_class(children[i]))
            ok = 0; /* one of the saver's windows below it */
    }
    free(tree);
    return ok && seen;
}

/* After the intrusion is asked for: waits for its effect, then counts the
 * saver's frames until it is covered again. */
static int watch_cover(xcb_window_t intruder, uint8_t effect, xcb_window_t saver_window, uint8_t opcode)
{
    int took_effect = 0, frames = 0;
    double start = now_ms();
    xcb_flush(c);
    while (now_ms() - start < 3000) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                return 1;
            usleep(500);
            continue;
        }
        uint8_t type = event->response_type & 0x7f;
        const xcb_present_complete_notify_event_t *done = completion(event, opcode);
        if (done && done->window == saver_window && took_effect)
            ++frames;
        if (!took_effect && type == effect) {
            xcb_window_t window = type == XCB_MAP_NOTIFY ? ((xcb_map_notify_event_t *)event)->window
                                                         : ((xcb_configure_notify_event_t *)event)->window;
            took_effect = window == intruder;
        }
        free(event);
        if (took_effect && (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY) && covered(intruder)) {
            printf("covered after %d frames, %.0f ms\n", frames, now_ms() - start);
            return 0;
        }
    }
    printf("not covered\n");
    return 1;
}

static void watch_root(void)
{
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
}

static int randr_watch(void)
{
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) {
        fprintf(stderr, "x11_probe: no RandR\n");
        return 2;
    }
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), NULL));
    xcb_randr_select_input(c, screen->root, XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("ready\n");
    fflush(stdout);
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        if ((event->response_type & 0x7f) == randr->first_event + XCB_RANDR_NOTIFY) {
            const xcb_randr_notify_event_t *notify = (const xcb_randr_notify_event_t *)event;
            if (notify->subCode == XCB_RANDR_NOTIFY_CRTC_CHANGE) {
                const xcb_randr_crtc_change_t *crtc = &notify->u.cc;
                printf("crtc 0x%x 0x%x %ux%u+%d+%d\n", crtc->crtc, crtc->mode, crtc->width, crtc->height, crtc->x,
                       crtc->y);
                fflush(stdout);
            }
        }
        free(event);
    }
    return 0;
}

int main(int argc, char **argv)
{
    int number = 0;
    c = xcb_connect(NULL, &number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11_probe: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; number > 0 && screens.rem; --number)
        xcb_screen_next(&screens);
    screen = screens.data;
    const char *command = argc > 1 ? argv[1] : "";

    if (strcmp(command, "present-watch") == 0 && argc == 4)
        return present_watch(atof(argv[2]), parse_window(argv[3]));
    if (strcmp(command, "randr-watch") == 0 && argc == 2)
        return randr_watch();
    if (strcmp(command, "grab") == 0 && argc == 2)
        return grab_keyboard();
    if (strcmp(command, "hold-grab") == 0 && argc == 3) {
        if (grab_keyboard() != 0)
            return 1;
        printf("held\n");
        fflush(stdout);
        usleep((useconds_t)atoi(argv[2]) * 1000);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL);
        free(sync);
        printf("released\n");
        return 0;
    }
    if (strcmp(command, "window") == 0 && argc == 7) {
        xcb_window_t window = make_window(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), 0, argv[6]);
        xcb_flush(c);
        printf("0x%x\n", window);
        fflush(stdout);
        for (;;) {
            xcb_generic_event_t *event = xcb_wait_for_event(c);
            if (!event)
                return 0;
            free(event);
        }
    }
    if (strcmp(command, "raise-watch") == 0 && argc == 4) {
        uint8_t opcode = present_opcode();
        xcb_window_t intruder = toplevel(parse_window(argv[2]));
        watch_root();
        select_present(parse_window(argv[3]));
        uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, intruder, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        return watch_cover(intruder, XCB_CONFIGURE_NOTIFY, parse_window(argv[3]), opcode);
    }
    if (strcmp(command, "map-watch") == 0 && argc == 7) {
        uint8_t opcode = present_opcode();
        watch_root();
        select_present(parse_window(argv[6]));
        xcb_window_t intruder = make_window(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), 1, NULL);
        return watch_cover(intruder, XCB_MAP_NOTIFY, parse_window(argv[6]), opcode);
    }
    fprintf(stderr, "usage: see the head of x11_probe.c\n");
    return 2;
}
