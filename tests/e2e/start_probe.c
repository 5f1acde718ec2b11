/* What a start of the program may find, made on purpose:
 *
 *   start_probe listen PATH
 *       listens on a Unix socket at PATH, takes every connection and never
 *       answers (a compositor that hangs); prints "listening" once it does
 *       and "connected" for each connection taken, and stays until ended.
 *   start_probe dead PATH
 *       leaves a Unix socket at PATH that nothing listens on.
 *   start_probe signalled SIGNAL COMMAND [ARG...]
 *       runs COMMAND with SIGNAL (TERM, INT or HUP) already come and
 *       waiting for it, held, as if it had come at the very start.
 */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int bound_socket(const char *path)
{
    struct sockaddr_un address = { .sun_family = AF_UNIX };
    if (strlen(path) >= sizeof address.sun_path) {
        fprintf(stderr, "start_probe: path too long\n");
        return -1;
    }
    strcpy(address.sun_path, path);
    unlink(path);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0 || bind(s, (struct sockaddr *)&address, sizeof address) != 0) {
        perror("start_probe: bind");
        return -1;
    }
    return s;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "listen") == 0) {
        int s = bound_socket(argv[2]);
        if (s < 0 || listen(s, 16) != 0)
            return 1;
        printf("listening\n");
        fflush(stdout);
        /* Connections are taken and kept, unanswered, until the end. */
        for (;;) {
            if (accept(s, NULL, NULL) < 0) {
                pause();
                continue;
            }
            printf("connected\n");
            fflush(stdout);
        }
    }
    if (argc >= 3 && strcmp(argv[1], "dead") == 0) {
        int s = bound_socket(argv[2]);
        return s < 0 ? 1 : 0;
    }
    if (argc >= 4 && strcmp(argv[1], "signalled") == 0) {
        int number = strcmp(argv[2], "TERM") == 0 ? SIGTERM
            : strcmp(argv[2], "INT") == 0        ? SIGINT
            : strcmp(argv[2], "HUP") == 0        ? SIGHUP
                                                 : 0;
        if (!number)
            return 2;
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, number);
        /* Held across exec, the signal stays pending for the command. */
        sigprocmask(SIG_BLOCK, &held, NULL);
        signal(number, SIG_DFL);
        kill(getpid(), number);
        execvp(argv[3], argv + 3);
        perror("start_probe: exec");
        return 127;
    }
    fprintf(stderr, "usage: start_probe listen PATH | dead PATH | signalled SIGNAL COMMAND...\n");
    return 2;
}
