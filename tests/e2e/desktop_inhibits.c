/* A stand-in for a desktop's service of inhibits, for machines where the
 * real one cannot run (gnome-session, KDE's PowerDevil): it speaks the part
 * of the real interface that an idle daemon uses.
 *
 *   desktop_inhibits gnome
 *       owns org.gnome.SessionManager; IsInhibited(u flags) answers true
 *       while it holds an inhibitor and flags has 8 (idle) in it, and
 *       InhibitorAdded(o) and InhibitorRemoved(o) tell of each change.
 *   desktop_inhibits kde
 *       owns org.kde.Solid.PowerManagement.PolicyAgent; HasInhibition(u
 *       policies) answers true while it holds an inhibition and policies
 *       is 4 (change screen settings), and InhibitionsChanged(a(ss), as)
 *       tells of each change.
 *
 * It prints "ready" once it owns the name; SIGUSR1 takes the inhibit,
 * SIGUSR2 lets it go, and each prints "held" or "released".
 */
#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

static int gnome;
static int held;

#define GNOME_PATH "/org/gnome/SessionManager"
#define GNOME_INTERFACE "org.gnome.SessionManager"
#define KDE_PATH "/org/kde/Solid/PowerManagement/PolicyAgent"
#define KDE_INTERFACE "org.kde.Solid.PowerManagement.PolicyAgent"

static int is_inhibited(sd_bus_message *m, void *data, sd_bus_error *error)
{
    (void)data;
    (void)error;
    uint32_t flags = 0;
    int r = sd_bus_message_read(m, "u", &flags);
    if (r < 0)
        return r;
    int answer = held && (gnome ? (flags & 8) != 0 : flags == 4);
    return sd_bus_reply_method_return(m, "b", answer);
}

static const sd_bus_vtable gnome_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("IsInhibited", "u", "b", is_inhibited, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("InhibitorAdded", "o", 0),
    SD_BUS_SIGNAL("InhibitorRemoved", "o", 0),
    SD_BUS_VTABLE_END,
};

static const sd_bus_vtable kde_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("HasInhibition", "u", "b", is_inhibited, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("InhibitionsChanged", "a(ss)as", 0),
    SD_BUS_VTABLE_END,
};

static void announce(sd_bus *bus)
{
    if (gnome) {
        sd_bus_emit_signal(bus, GNOME_PATH, GNOME_INTERFACE, held ? "InhibitorAdded" : "InhibitorRemoved", "o",
                           GNOME_PATH "/Inhibitor1");
    } else if (held) {
        sd_bus_emit_signal(bus, KDE_PATH, KDE_INTERFACE, "InhibitionsChanged", "a(ss)as", 1, "vlc", "playing a film", 0);
    } else {
        sd_bus_emit_signal(bus, KDE_PATH, KDE_INTERFACE, "InhibitionsChanged", "a(ss)as", 0, 1, "vlc");
    }
    sd_bus_flush(bus);
    printf("%s\n", held ? "held" : "released");
    fflush(stdout);
}

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "gnome") != 0 && strcmp(argv[1], "kde") != 0)) {
        fprintf(stderr, "usage: see the head of desktop_inhibits.c\n");
        return 2;
    }
    gnome = strcmp(argv[1], "gnome") == 0;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigprocmask(SIG_BLOCK, &set, NULL);
    int signals = signalfd(-1, &set, SFD_CLOEXEC);

    sd_bus *bus = NULL;
    if (sd_bus_open_user(&bus) < 0) {
        fprintf(stderr, "desktop_inhibits: no session bus\n");
        return 1;
    }
    if (gnome)
        sd_bus_add_object_vtable(bus, NULL, GNOME_PATH, GNOME_INTERFACE, gnome_vtable, NULL);
    else
        sd_bus_add_object_vtable(bus, NULL, KDE_PATH, KDE_INTERFACE, kde_vtable, NULL);
    int r = sd_bus_request_name(bus, gnome ? "org.gnome.SessionManager" : KDE_INTERFACE, 0);
    if (r < 0) {
        fprintf(stderr, "desktop_inhibits: the name cannot be had: %s\n", strerror(-r));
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
                announce(bus);
            }
        }
    }
}
