/* A session-bus client that asks for the screen saver to be held off, as a
 * browser or a video player does, over sd-bus:
 *
 *   bus_inhibit inhibit PATH APPLICATION REASON
 *       calls org.freedesktop.ScreenSaver.Inhibit at PATH, prints the
 *       cookie, and holds the inhibit while it runs: SIGUSR1 makes it call
 *       UnInhibit with the cookie and print "released"; SIGTERM ends it.
 *   bus_inhibit own NAME
 *       takes the bus name, prints "owned", and holds it until it is ended.
 */
#include <systemd/sd-bus.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>

static int fail(const char *what, int error)
{
    fprintf(stderr, "bus_inhibit: %s: %s\n", what, strerror(-error));
    return 1;
}

static int wait_for_signal(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGTERM);
    int signal = 0;
    sigwait(&set, &signal);
    return signal;
}

int main(int argc, char **argv)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, NULL);

    sd_bus *bus = NULL;
    int r = sd_bus_open_user(&bus);
    if (r < 0)
        return fail("no session bus", r);
    if (argc == 5 && strcmp(argv[1], "inhibit") == 0) {
        const char *path = argv[2];
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message *reply = NULL;
        r = sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver", "Inhibit",
                               &error, &reply, "ss", argv[3], argv[4]);
        if (r < 0) {
            fprintf(stderr, "bus_inhibit: Inhibit: %s\n", error.message ? error.message : strerror(-r));
            return 1;
        }
        uint32_t cookie = 0;
        sd_bus_message_read(reply, "u", &cookie);
        printf("%u\n", cookie);
        fflush(stdout);
        while (wait_for_signal() == SIGUSR1) {
            r = sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver",
                                   "UnInhibit", &error, NULL, "u", cookie);
            if (r < 0) {
                fprintf(stderr, "bus_inhibit: UnInhibit: %s\n", error.message ? error.message : strerror(-r));
                return 1;
            }
            printf("released\n");
            fflush(stdout);
        }
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "own") == 0) {
        r = sd_bus_request_name(bus, argv[2], 0);
        if (r < 0)
            return fail("the name cannot be had", r);
        printf("owned\n");
        fflush(stdout);
        while (wait_for_signal() != SIGTERM) {
        }
        return 0;
    }
    fprintf(stderr, "usage: see the head of bus_inhibit.c\n");
    return 2;
}
