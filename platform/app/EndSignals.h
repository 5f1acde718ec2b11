#pragma once

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the program cleanly, with status 0. The
// program holds them from its start (holdEndSignals), before any thread
// exists, so that no thread of a toolkit's ever takes one; they are then
// taken from a descriptor that every wait watches. Signals that were
// ignored at the start stay ignored throughout.
void holdEndSignals();

// For every wait of the program: a descriptor that becomes readable when
// an end signal has come. The signals stay held, so one that comes
// waits there, interrupting nothing, until takeEndSignal takes it; those
// ignored at the start are not watched. Made at the first call; -1 if it
// cannot be made.
int endSignalDescriptor();

// Takes the end signals that have come; true if there was one.
bool takeEndSignal();

// Whether an end signal has come and waits to be taken, without taking it:
// for the steps of a start that must not begin once the program has been
// told to end (a mode change, a wait for a server).
bool endSignalWaiting();

} // namespace platform
