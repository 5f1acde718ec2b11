#pragma once

#include "idle/IdleCycle.h"
#include "idle/Inhibits.h"

#include <chrono>
#include <string>
#include <string_view>

namespace idle {

// What vantaline-idle --status prints: the idle source, the idle time,
// what the daemon is doing, and every inhibit held, with who holds it, why
// and since when (in local time).
std::string statusText(std::string_view source, std::chrono::seconds timeout, State state, const Inhibits& inhibits);

} // namespace idle
