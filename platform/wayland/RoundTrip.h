#pragma once

#include <functional>

struct wl_display;

namespace platform::wayland {

// How long a compositor may take to answer its first question before a
// program takes it for none: one that accepts a connection and then never
// answers must not hold the start up.
constexpr int FirstAnswerMs = 2000;

enum class Answer { Given, None, Ended };

// Dispatches the compositor's events until done holds (Given), timeoutMs
// have passed or the connection fails (None; wl_display_get_error then
// says why). Before each wait, flush sends what is to go, false where that
// failed. An end signal ends the wait at once (Ended), the signal left
// waiting for whoever ends the program.
Answer waitUntil(wl_display* display, const std::function<bool()>& done, int timeoutMs,
                 const std::function<bool()>& flush);

// Asks the compositor for a round trip, the events it brings dispatched,
// and waits for it at most timeoutMs, as waitUntil does.
Answer roundTrip(wl_display* display, int timeoutMs);

} // namespace platform::wayland
