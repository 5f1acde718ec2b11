/*
 * Waits on the compositor connection against a deadline while also watching the end-signal
 * descriptor; roundTrip builds on waitUntil by sending a sync request and waiting for its done
 * callback. Each turn follows libwayland's order: prepare a read, poll, then read or cancel, then
 * dispatch.
 */
#include "platform/wayland/RoundTrip.h"

#include "platform/app/EndSignals.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>

namespace platform::wayland {

namespace {

// Rounds down to whole milliseconds and never goes below zero, so poll never gets a negative,
// endless timeout; 1.9 ms left gives 1.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

Answer waitUntil(wl_display* display, const std::function<bool()>& done, int timeoutMs,
                 const std::function<bool()>& flush)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (endSignalWaiting())
            return Answer::Ended;
        if (!flush())
            return Answer::None;
        // A nonzero result means events are already queued: they are dispatched first, and the
        // read is prepared again on the next turn.
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return Answer::None;
            continue;
        }
        const int left = millisecondsLeft(deadline);
        // A prepared read must end in a read or a cancel, so it is cancelled before giving up at
        // the deadline.
        if (left == 0) {
            wl_display_cancel_read(display);
            return Answer::None;
        }
        pollfd watched[2] = { { wl_display_get_fd(display), POLLIN, 0 }, { endSignalDescriptor(), POLLIN, 0 } };
        // The end-signal descriptor is watched only where it exists; a wakeup from it alone
        // cancels the read, and the next turn returns Ended.
        if (::poll(watched, watched[1].fd >= 0 ? 2 : 1, left) > 0 && watched[0].revents) {
            if (wl_display_read_events(display) < 0)
                return Answer::None;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            return Answer::None;
    }
    return Answer::Given;
}

Answer roundTrip(wl_display* display, int timeoutMs)
{
    static const wl_callback_listener DoneListener = {
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; },
    };
    bool done = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &DoneListener, &done);
    // EAGAIN means the socket buffer is full rather than the connection broken, so the wait goes
    // on and flushes again next turn.
    const Answer answer = waitUntil(
        display, [&] { return done; }, timeoutMs,
        [display] { return wl_display_flush(display) >= 0 || errno == EAGAIN; });
    // Destroyed on every outcome, so a late done event can no longer reach the local flag.
    wl_callback_destroy(sync);
    return answer;
}

} // namespace platform::wayland
