/* An X client that keeps the server's screen saver off as a video player
 * does, through MIT-SCREEN-SAVER:
 *
 *   saver_suspend
 *       suspends the screen saver (XScreenSaverSuspend), prints "suspended"
 *       once the server has taken it, and holds it until it is ended: the
 *       server lifts a client's suspension when the client goes.
 */
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "saver_suspend: no X server\n");
        return 2;
    }
    xcb_screensaver_query_version_reply_t *version =
        xcb_screensaver_query_version_reply(c, xcb_screensaver_query_version(c, 1, 1), NULL);
    if (!version) {
        fprintf(stderr, "saver_suspend: no MIT-SCREEN-SAVER extension\n");
        return 2;
    }
    free(version);
    xcb_generic_error_t *error = xcb_request_check(c, xcb_screensaver_suspend_checked(c, 1));
    if (error) {
        fprintf(stderr, "saver_suspend: the server refused the suspension (error %d)\n", error->error_code);
        return 1;
    }
    printf("suspended\n");
    fflush(stdout);
    for (;;)
        pause();
}
