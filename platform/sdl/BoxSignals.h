#pragma once

namespace platform::sdl {

// SDL turns SIGINT and SIGTERM into a quit event at the next event poll.
// While one of its message boxes is open, though, nothing polls: SDL shows
// the box from a process of its own (a fork) and waits for that process.
// Watching the end signals makes one that arrives then end the box's
// process, so that the wait returns and the quit event ends the program at
// once. A box's process also dies with the saver, whatever kills it.
//
// Call watchEndSignals after SDL_Init, which installs SDL's handlers, and
// stopWatchingEndSignals before SDL_Quit.
void watchEndSignals();
void stopWatchingEndSignals();

// Marks the time a message box is open.
class OpenBox {
public:
    OpenBox();
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

} // namespace platform::sdl
