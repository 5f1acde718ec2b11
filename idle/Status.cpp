/*
 * Builds the text that --status prints, one "key: value" line each for source, idle time and
 * state. These are followed by the inhibits, which are either "none" or an indented list: the
 * daemon's own pause first, then each held inhibit. Times are shown in the local time zone.
 */
#include "idle/Status.h"

#include <ctime>

namespace idle {

namespace {

std::string localTime(WallTime when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts {};
    localtime_r(&seconds, &parts);
    char text[32];
    // strftime returns the number of characters written, or 0 if they do not fit. The fixed format
    // needs 19, so the string is built from exactly the characters produced.
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts));
}

std::string_view stateText(State state)
{
    switch (state) {
    case State::Waiting:
        return "waiting for the idle time";
    case State::Inhibited:
        return "inhibited: no saver starts";
    case State::SaverRunning:
        return "the saver runs";
    }
    return "?";
}

} // namespace

std::string statusText(std::string_view source, std::chrono::seconds timeout, State state, const Inhibits& inhibits)
{
    std::string text;
    text += "idle source: " + std::string(source) + '\n';
    text += "idle time: " + std::to_string(timeout.count()) + " seconds\n";
    text += "state: " + std::string(stateText(state)) + '\n';
    if (!inhibits.held()) {
        text += "inhibits: none\n";
        return text;
    }
    text += "inhibits:\n";
    if (inhibits.pausedSince())
        text += "  vantaline-idle --pause, since " + localTime(*inhibits.pausedSince()) + '\n';
    for (const Inhibit& inhibit : inhibits.list()) {
        // An inhibit with no application name but caller c and no reason gives "  (no name) (c),
        // since " followed by its local time.
        text += "  " + (inhibit.application.empty() ? std::string("(no name)") : inhibit.application) + " ("
            + inhibit.caller + ")";
        if (!inhibit.reason.empty())
            text += ": " + inhibit.reason;
        text += ", since " + localTime(inhibit.since) + '\n';
    }
    return text;
}

} // namespace idle
