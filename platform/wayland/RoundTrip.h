#pragma once

struct wl_display;

namespace platform::wayland {

// How long a compositor may take to answer its first question before a
// program takes it for none: one that accepts a connection and then never
// answers must not hold the start up.
constexpr int FirstAnswerMs = 2000;

enum class Answer { Given, None, Ended };

// Asks the compositor for a round trip, the events it brings dispatched,
// and waits for it at most timeoutMs. An end signal ends the wait at once
// (Ended), the signal left waiting for whoever ends the program.
Answer roundTrip(wl_display* display, int timeoutMs);

} // namespace platform::wayland
