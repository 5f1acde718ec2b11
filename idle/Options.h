#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace idle {

inline constexpr int defaultTimeout = 300;
inline constexpr int longestTimeout = 86400;

enum class Command {
    Run,
    Help,
    // Ask the running daemon.
    Status,
    Pause,
    Resume,
};

struct Options {
    Command command = Command::Run;
    // From --timeout, which overrides the settings file.
    std::optional<int> timeout;
};

// The command line without the program's name. An option that is not
// known, a --timeout without a whole number from 1 to 86400, or anything
// else there gives no options and a line that says why.
struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};
ParsedOptions parseOptions(std::span<const std::string_view> arguments);

// A whole number of seconds from 1 to 86400, in decimal digits alone.
std::optional<int> parseTimeout(std::string_view text);

// The idle time as the settings file holds it: the text of [Idle] Timeout,
// or nothing where the file, the section or the key is missing. A value
// that is no timeout gives the default and a line that names the file.
struct StoredTimeout {
    int seconds = defaultTimeout;
    std::string warning;
};
StoredTimeout storedTimeout(const std::optional<std::string>& value, std::string_view fileName);

std::string helpText();

} // namespace idle
