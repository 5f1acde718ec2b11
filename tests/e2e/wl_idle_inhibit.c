/* A Wayland window that keeps the desktop from going idle, as a video
 * player does:
 *
 *   wl_idle_inhibit
 *       shows a small white window with an idle inhibitor
 *       (zwp_idle_inhibitor_v1) on it, prints "inhibiting" once the window
 *       is on the screen, and holds the inhibitor until it is ended.
 */
#define _GNU_SOURCE
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include <wayland-client.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

/* Filled by the registry listener during the first roundtrip, and main stops unless all four are
   bound; configured is set by surface_configure, and main dispatches until it is nonzero. */
static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct zwp_idle_inhibit_manager_v1 *inhibit_manager;
static int configured;

/* Binds each wanted global at version 1, whatever version is advertised, and ignores every other
   interface. */
static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        inhibit_manager = wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
}

/* A removed global is ignored, and the bindings are kept until the program ends. */
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = { global, global_remove };

/* Each ping is answered with its serial, so the compositor does not treat the window as
   unresponsive while main sits in its final dispatch loop. */
static void ping(void *data, struct xdg_wm_base *base, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = { ping };

/* The first configure must be acknowledged before a buffer may be attached, and setting configured
   lets main's wait loop end. */
static void surface_configure(void *data, struct xdg_surface *surface, uint32_t serial)
{
    (void)data;
    xdg_surface_ack_configure(surface, serial);
    configured = 1;
}

static const struct xdg_surface_listener surface_listener = { surface_configure };

/* The listener table needs a handler for each toplevel event, so these take their arguments and
   drop them: the window keeps its 200x200 buffer, and a close request does not end the program. */
static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h, struct wl_array *states)
{
    (void)data;
    (void)toplevel;
    (void)w;
    (void)h;
    (void)states;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel)
{
    (void)data;
    (void)toplevel;
}

static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h)
{
    (void)data;
    (void)toplevel;
    (void)w;
    (void)h;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *capabilities)
{
    (void)data;
    (void)toplevel;
    (void)capabilities;
}

/* The entries follow the event order of the generated xdg_toplevel_listener struct. */
static const struct xdg_toplevel_listener toplevel_listener = { toplevel_configure, toplevel_close, toplevel_bounds,
                                                                toplevel_capabilities };

/* Builds an opaque white XRGB8888 buffer in a memfd at 4 bytes a pixel, so 200x200 gives a stride
   of 800 and 160000 bytes; it returns NULL if the memfd, its resizing or the mapping fails. */
static struct wl_buffer *white_buffer(int width, int height)
{
    int stride = width * 4, size = stride * height;
    int fd = memfd_create("wl_idle_inhibit", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return NULL;
    void *pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        return NULL;
    /* Setting every byte to 0xff gives white, and the unused X byte does not matter. */
    memset(pixels, 0xff, (size_t)size);
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    /* The pool and the descriptor are released at once, because under wl_shm a buffer made from a
       pool stays usable after the pool is destroyed. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(void)
{
    /* NULL connects to the display named by WAYLAND_DISPLAY; exit status 2 means no usable
       compositor, and 1 means no buffer. */
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wl_idle_inhibit: no Wayland compositor\n");
        return 2;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* After one roundtrip the registry has announced every global, so the four pointers are final
       when they are checked. */
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base || !inhibit_manager) {
        fprintf(stderr, "wl_idle_inhibit: the compositor lacks wl_compositor, wl_shm, xdg_wm_base or "
                        "zwp_idle_inhibit_manager_v1\n");
        return 2;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    struct wl_surface *surface = wl_compositor_create_surface(compositor);
    struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg, &surface_listener, NULL);
    struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "idle inhibitor");
    /* A commit without a buffer asks the compositor for the first configure, which must come
       before any content. */
    wl_surface_commit(surface);
    /* Blocks in dispatch until the configure arrives, or stops when dispatch returns -1. */
    while (!configured && wl_display_dispatch(display) >= 0) {
    }
    struct wl_buffer *buffer = white_buffer(200, 200);
    if (!buffer) {
        fprintf(stderr, "wl_idle_inhibit: no buffer\n");
        return 1;
    }
    /* The inhibitor is bound to this surface and is never destroyed, so it lasts as long as the
       connection does. */
    zwp_idle_inhibit_manager_v1_create_inhibitor(inhibit_manager, surface);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_commit(surface);
    /* The roundtrip ensures the compositor has processed the inhibitor, attach and commit before
       "inhibiting" is printed, so a test reading standard output can rely on them. */
    wl_display_roundtrip(display);
    printf("inhibiting\n");
    fflush(stdout);
    /* Holds the inhibitor by dispatching events, and answering pings, until the connection ends. */
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
