#include "idle/Say.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace idle {

namespace {

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void say(std::string_view line)
{
    // One write, so that lines of other processes sharing the file never
    // come between its parts.
    std::string text = "vantaline-idle: ";
    text += line;
    text += '\n';
    writeAll(STDERR_FILENO, text);
}

void print(std::string_view text)
{
    writeAll(STDOUT_FILENO, text);
}

} // namespace idle
