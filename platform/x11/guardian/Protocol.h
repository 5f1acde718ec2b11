#pragma once

// The bytes the saver and its screen guardian exchange over the socket
// between them. The guardian's end is its standard input.
namespace guardian {

// Guardian to saver: the configuration to put back has been recorded; the
// saver may change modes now.
inline constexpr char Ready = 'r';

// Saver to guardian: the saver has just changed the screen's configuration
// (or tried to); the guardian records the configuration now in effect as
// the saver's.
inline constexpr char Set = 's';

// Saver to guardian: the saver has given the screen back itself; the
// guardian ends without touching anything.
inline constexpr char Released = 'x';

// The end of the socket without Released means that the saver died with
// the screen possibly still in its configuration.

} // namespace guardian
