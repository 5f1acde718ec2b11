/* Presses and releases keys, one after another, through a VNC server's
 * Unix socket: vnc_keys SOCKET KEYSYM... (X keysym names: Tab, Shift_L,
 * ISO_Left_Tab), or clicks the first button at a point of the screen for
 * an argument click:X,Y. wayvnc turns them into events of its virtual
 * keyboard and pointer, in the order given, pressing Shift itself where a
 * keysym needs it, and that keyboard's keymap stays the seat's. A tool with a virtual keyboard of
 * its own (wtype) leaves the seat its own small keymap when it exits, and
 * SDL 2.26's Wayland driver then crashes in its first keyboard event. */
#include <X11/Xlib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static int fd = -1;

static void die(const char* what)
{
    fprintf(stderr, "vnc_keys: %s\n", what);
    exit(1);
}

static void readAll(void* buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        ssize_t got = read(fd, (char*)buffer + done, size - done);
        if (got <= 0)
            die("the server closed the connection");
        done += (size_t)got;
    }
}

static void writeAll(const void* buffer, size_t size)
{
    if (write(fd, buffer, size) != (ssize_t)size)
        die("cannot write to the server");
}

static uint32_t readU32(void)
{
    unsigned char b[4];
    readAll(b, 4);
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static void key(KeySym sym, int down)
{
    unsigned char event[8] = { 4, (unsigned char)down, 0, 0, (unsigned char)(sym >> 24), (unsigned char)(sym >> 16),
                               (unsigned char)(sym >> 8), (unsigned char)sym };
    writeAll(event, sizeof event);
    struct timespec pause = { 0, 60 * 1000 * 1000 };
    nanosleep(&pause, NULL);
}

static void pointer(int x, int y, int buttons)
{
    unsigned char event[6] = { 5, (unsigned char)buttons, (unsigned char)(x >> 8), (unsigned char)x,
                               (unsigned char)(y >> 8), (unsigned char)y };
    writeAll(event, sizeof event);
    struct timespec pause = { 0, 60 * 1000 * 1000 };
    nanosleep(&pause, NULL);
}

static KeySym keysym(const char* name)
{
    KeySym sym = XStringToKeysym(name);
    if (sym == NoSymbol) {
        fprintf(stderr, "vnc_keys: no key named %s\n", name);
        exit(2);
    }
    return sym;
}

int main(int argc, char* argv[])
{
    if (argc < 3)
        die("usage: vnc_keys SOCKET KEYSYM...");
    struct sockaddr_un address = { .sun_family = AF_UNIX };
    if (strlen(argv[1]) >= sizeof address.sun_path)
        die("the socket's path is too long");
    strcpy(address.sun_path, argv[1]);
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0)
        die("cannot connect to the server");

    /* RFB 3.8 without authentication, then a shared session. */
    char version[12];
    readAll(version, sizeof version);
    if (memcmp(version, "RFB 003.", 8) != 0)
        die("not a VNC server");
    writeAll("RFB 003.008\n", 12);
    unsigned char count;
    readAll(&count, 1);
    if (count == 0)
        die("the server refused the connection");
    unsigned char types[255], none = 0;
    readAll(types, count);
    for (int i = 0; i < count; ++i)
        none |= types[i] == 1;
    if (!none)
        die("the server asks for authentication");
    unsigned char chosen = 1, shared = 1;
    writeAll(&chosen, 1);
    if (readU32() != 0)
        die("the server refused the session");
    writeAll(&shared, 1);
    unsigned char init[20];
    readAll(init, sizeof init);
    uint32_t nameLength = readU32();
    for (uint32_t i = 0; i < nameLength; ++i) {
        char c;
        readAll(&c, 1);
    }

    for (int i = 2; i < argc; ++i) {
        int x, y;
        char end;
        if (sscanf(argv[i], "click:%d,%d%c", &x, &y, &end) == 2) {
            if (x < 0 || y < 0 || x > 65535 || y > 65535)
                die("a click off the screen");
            pointer(x, y, 0);
            pointer(x, y, 1);
            pointer(x, y, 0);
            continue;
        }
        KeySym sym = keysym(argv[i]);
        key(sym, 1);
        key(sym, 0);
    }
    close(fd);
    return 0;
}
