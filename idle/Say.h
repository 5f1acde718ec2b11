#pragma once

#include <string_view>

namespace idle {

// The daemon's words to the user: one line on standard error after the
// program's name (say), or text as it stands on standard output (print).
// The daemon runs for the whole session, so it keeps clear of iostreams,
// whose locale machinery alone would take a good part of its memory.
void say(std::string_view line);
void print(std::string_view text);

} // namespace idle
