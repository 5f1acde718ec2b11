#include "idle/Logind.h"

namespace idle {

bool blocksIdle(std::string_view what)
{
    for (;;) {
        const std::size_t colon = what.find(':');
        if (what.substr(0, colon) == "idle")
            return true;
        if (colon == std::string_view::npos)
            return false;
        what.remove_prefix(colon + 1);
    }
}

std::string logindReason(const std::vector<LogindInhibitor>& inhibitors)
{
    std::string reason;
    for (const LogindInhibitor& inhibitor : inhibitors) {
        // BlockInhibited counts only the inhibitors that block; the delay
        // and weak ones are not what holds the saver off.
        if (inhibitor.mode != "block" || !blocksIdle(inhibitor.what))
            continue;
        if (!reason.empty())
            reason += "; ";
        reason += inhibitor.who.empty() ? "(no name)" : inhibitor.who;
        if (!inhibitor.why.empty())
            reason += ": " + inhibitor.why;
    }
    return reason.empty() ? "an idle inhibitor of logind's" : reason;
}

} // namespace idle
