#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace idle {

// One of logind's inhibitors, as its ListInhibitors() gives it.
struct LogindInhibitor {
    // A colon-separated list, as in BlockInhibited: "sleep:idle", say.
    std::string what;
    std::string who;
    std::string why;
    // "block", "delay" or "block-weak".
    std::string mode;
};

// Whether logind's BlockInhibited ("shutdown:sleep:idle:handle-lid-switch",
// say) names idle: only then do its inhibitors keep the session from going
// idle. A name is matched whole, so that one that merely begins with "idle"
// counts for nothing.
bool blocksIdle(std::string_view what);

// What --status says for logind's inhibit: who holds each blocking idle
// inhibitor and why, or a sentence of its own where logind named none.
std::string logindReason(const std::vector<LogindInhibitor>& inhibitors);

} // namespace idle
