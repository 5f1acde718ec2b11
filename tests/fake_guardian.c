/* A stand-in for vantaline-guardian in the tests of the saver's side of the
 * link. FAKE_GUARDIAN says how it behaves: "ready" answers Ready and logs
 * what it hears until Released or the end of the link; "silent" never answers; "fail" ends at
 * once, as a guardian without a display would. It logs to FAKE_GUARDIAN_LOG
 * how it was started, then each byte it reads and "eof" at the end. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void)
{
    const char* mode = getenv("FAKE_GUARDIAN");
    FILE* log = fopen(getenv("FAKE_GUARDIAN_LOG"), "a");
    if (!mode || !log)
        return 2;
    setvbuf(log, NULL, _IOLBF, 0);
    struct stat input;
    fprintf(log, "stdin %s\n", fstat(0, &input) == 0 && S_ISSOCK(input.st_mode) ? "socket" : "other");
    fprintf(log, "own session %s\n", getsid(0) == getpid() ? "yes" : "no");
    fprintf(log, "descriptors");
    DIR* fds = opendir("/proc/self/fd");
    struct dirent* entry;
    while (fds && (entry = readdir(fds))) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(fds) && atoi(entry->d_name) != fileno(log))
            fprintf(log, " %s", entry->d_name);
    }
    fprintf(log, "\n");
    if (fds)
        closedir(fds);
    if (strcmp(mode, "fail") == 0)
        return 1;
    if (strcmp(mode, "silent") == 0) {
        pause();
        return 0;
    }
    send(0, "r", 1, MSG_NOSIGNAL);
    char byte;
    while (read(0, &byte, 1) == 1) {
        fprintf(log, "got %c\n", byte);
        if (byte == 'x')
            return 0;
    }
    fprintf(log, "eof\n");
    return 0;
}
