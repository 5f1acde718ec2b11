/*
 * Turns the command-line arguments into Options, or into an error message with no Options.
 * parseTimeout checks every idle time, whether it comes from the command line or from the stored
 * setting. A bad command-line value fails the parse. A bad stored value is replaced by
 * defaultTimeout, with a warning.
 */
#include "idle/Options.h"

#include <charconv>

namespace idle {

namespace {

// The same wording appears in every timeout error message.
const std::string_view timeoutRule = "a whole number of seconds from 1 to 86400";

} // namespace

std::optional<int> parseTimeout(std::string_view text)
{
    // from_chars alone would take a leading minus sign and stop at junk.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    // Only digits get this far, so from_chars can fail only by overflow: "99999999999" gives
    // result_out_of_range and is rejected.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "0" passes the digit check and is rejected here by value < 1.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > longestTimeout)
        return std::nullopt;
    return value;
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Each command overwrites the one before, so "--status --pause" gives Pause.
        if (argument == "--help") {
            options.command = Command::Help;
        } else if (argument == "--status") {
            options.command = Command::Status;
        } else if (argument == "--pause") {
            options.command = Command::Pause;
        } else if (argument == "--resume") {
            options.command = Command::Resume;
        } else if (argument == "--timeout" || argument.starts_with("--timeout=")) {
            std::string_view value;
            if (argument == "--timeout") {
                // A "--timeout" given as the last argument has no value to take.
                if (i + 1 == arguments.size())
                    return { std::nullopt, "--timeout wants " + std::string(timeoutRule) };
                // ++i uses up the next argument, so the loop skips it. "--timeout --status" tries
                // to read "--status" as seconds and fails.
                value = arguments[++i];
            } else {
                // "--timeout=" leaves an empty value, which parseTimeout rejects.
                value = argument.substr(std::string_view("--timeout=").size());
            }
            // If --timeout is given twice, the later value stands.
            options.timeout = parseTimeout(value);
            if (!options.timeout)
                return { std::nullopt,
                    "--timeout wants " + std::string(timeoutRule) + ", not '" + std::string(value) + "'" };
        } else {
            return { std::nullopt, "unknown option '" + std::string(argument) + "' (vantaline-idle --help lists them)" };
        }
    }
    return { options, {} };
}

StoredTimeout storedTimeout(const std::optional<std::string>& value, std::string_view fileName)
{
    // With no stored setting, the result is an empty StoredTimeout with no warning.
    if (!value)
        return {};
    if (std::optional<int> seconds = parseTimeout(*value))
        return { *seconds, {} };
    // A bad stored value such as "5m" does not stop the program: the idle time becomes
    // defaultTimeout and the message says so.
    return { defaultTimeout,
        std::string(fileName) + ": Timeout in [Idle] is '" + *value + "', not " + std::string(timeoutRule)
            + "; the idle time is " + std::to_string(defaultTimeout) + " seconds" };
}

std::string helpText()
{
    // The help text is fixed, and nothing in it is filled from defaultTimeout or longestTimeout.
    return "Usage: vantaline-idle [--timeout SECONDS]\n"
           "       vantaline-idle --status | --pause | --resume | --help\n"
           "Starts the saver (vantaline /S) whenever the desktop has been idle for the\n"
           "idle time, waits for it to end, and waits for the next idle time.\n"
           "\n"
           "  --timeout SECONDS  the idle time, a whole number from 1 to 86400; without\n"
           "                     it, Timeout in section [Idle] of GALVENTRIS.INI, or 300\n"
           "  --status           show what the running daemon does, and every inhibit\n"
           "  --pause            keep the running daemon from starting the saver...\n"
           "  --resume           ...until this\n"
           "  --help             show this and end\n";
}

} // namespace idle
