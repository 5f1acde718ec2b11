/* A stand-in for systemd-logind's inhibitors, for machines where logind
 * cannot run (a test machine has no systemd as its init, and a real logind
 * would answer for the whole machine): it owns org.freedesktop.login1 on
 * the system bus that DBUS_SYSTEM_BUS_ADDRESS names, and speaks the part of
 * org.freedesktop.login1.Manager that an idle daemon uses.
 *
 *   logind_inhibits changed|invalidated [held]
 *
 * BlockInhibited is "handle-lid-switch" (a desktop's own block, which has
 * nothing to do with idleness) and "idle:handle-lid-switch" while mpv holds
 * an idle inhibitor; ListInhibitors() lists them, with a delay inhibitor
 * beside them. Each change is told with PropertiesChanged, carrying the new
 * value ("changed", as logind does) or only naming the property as
 * invalidated ("invalidated").
 *
 * It prints "ready" once it owns the name, holding the idle inhibitor
 * already if "held" is given; SIGUSR1 takes the idle inhibitor, SIGUSR2
 * lets it go, and each prints "held" or "released".
 */
#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#define LOGIN1_PATH "/org/freedesktop/login1"
#define MANAGER_INTERFACE "org.freedesktop.login1.Manager"

static int held;

static int get_block_inhibited(sd_bus *bus, const char *path, const char *interface, const char *property,
                               sd_bus_message *reply, void *data, sd_bus_error *error)
{
    (void)bus;
    (void)path;
    (void)interface;
    (void)property;
    (void)data;
    (void)error;
    return sd_bus_message_append(reply, "s", held ? "idle:handle-lid-switch" : "handle-lid-switch");
}

static int list_inhibitors(sd_bus_message *m, void *data, sd_bus_error *error)
{
    (void)data;
    (void)error;
    sd_bus_message *reply = NULL;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "(ssssuu)");
    if (r >= 0)
        r = sd_bus_message_append(reply, "(ssssuu)", "handle-lid-switch", "gnome-shell",
                                  "GNOME handles the lid switch itself", "block", 1000, 1200);
    if (r >= 0)
        r = sd_bus_message_append(reply, "(ssssuu)", "sleep", "NetworkManager",
                                  "NetworkManager needs to turn off networks", "delay", 0, 600);
    if (r >= 0 && held)
        r = sd_bus_message_append(reply, "(ssssuu)", "idle", "mpv", "playing a film", "block", 1000, 1300);
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    if (r >= 0)
        r = sd_bus_send(NULL, reply, NULL);
    sd_bus_message_unref(reply);
    return r;
}

static const sd_bus_vtable changed_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("BlockInhibited", "s", get_block_inhibited, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_METHOD("ListInhibitors", "", "a(ssssuu)", list_inhibitors, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

static const sd_bus_vtable invalidated_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("BlockInhibited", "s", get_block_inhibited, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_METHOD("ListInhibitors", "", "a(ssssuu)", list_inhibitors, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || (strcmp(argv[1], "changed") != 0 && strcmp(argv[1], "invalidated") != 0)
        || (argc == 3 && strcmp(argv[2], "held") != 0)) {
        fprintf(stderr, "usage: see the head of logind_inhibits.c\n");
        return 2;
    }
    const int invalidated = strcmp(argv[1], "invalidated") == 0;
    held = argc == 3;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigprocmask(SIG_BLOCK, &set, NULL);
    int signals = signalfd(-1, &set, SFD_CLOEXEC);

    sd_bus *bus = NULL;
    if (sd_bus_open_system(&bus) < 0) {
        fprintf(stderr, "logind_inhibits: no system bus\n");
        return 1;
    }
    sd_bus_add_object_vtable(bus, NULL, LOGIN1_PATH, MANAGER_INTERFACE,
                             invalidated ? invalidated_vtable : changed_vtable, NULL);
    int r = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
    if (r < 0) {
        fprintf(stderr, "logind_inhibits: the name cannot be had: %s\n", strerror(-r));
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        while ((r = sd_bus_process(bus, NULL)) > 0) {
        }
        if (r < 0)
            return 1;
        struct pollfd watched[2] = { { sd_bus_get_fd(bus), (short)sd_bus_get_events(bus), 0 }, { signals, POLLIN, 0 } };
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents & POLLIN) {
            struct signalfd_siginfo info;
            if (read(signals, &info, sizeof info) == (ssize_t)sizeof info) {
                held = info.ssi_signo == SIGUSR1;
                sd_bus_emit_properties_changed(bus, LOGIN1_PATH, MANAGER_INTERFACE, "BlockInhibited", NULL);
                sd_bus_flush(bus);
                printf("%s\n", held ? "held" : "released");
                fflush(stdout);
            }
        }
    }
}
