#pragma once

namespace platform::sdl {

// SDL turns SIGINT and SIGTERM into a quit event at the next event poll.
// While an error box is open, though, nothing polls: the box runs a loop
// of its own. Watching the end signals makes one that arrives then also
// write to a pipe that the box watches, so that the box closes at once and
// the quit event ends the program.
//
// Call watchEndSignals after SDL_Init, which installs SDL's handlers, and
// stopWatchingEndSignals before SDL_Quit.
void watchEndSignals();
void stopWatchingEndSignals();

// The descriptor that becomes readable when an end signal has arrived since
// the last call of forgetEndSignals; -1 if signals are not watched.
int endSignalNotice();
void forgetEndSignals();

} // namespace platform::sdl
