/*
 * Checks RunModeOf, which picks between running the saver and showing settings from the arguments.
 * Only a first argument that is exactly "/S" or "/s" starts the saver, whatever follows it;
 * anything else, including no arguments at all, gives Settings.
 */
#include "Project1.h"

#include <gtest/gtest.h>

namespace {

TEST(RunMode, OnlyAFirstArgumentOfSlashSStartsTheSaver)
{
    static const struct {
        std::vector<std::string> arguments;
        RunMode expected;
    } cases[] = {
        { { "/S" }, RunMode::Saver },
        { { "/s" }, RunMode::Saver },
        { { "/S", "/c" }, RunMode::Saver },
        { {}, RunMode::Settings },
        { { "" }, RunMode::Settings },
        { { "/c" }, RunMode::Settings },
        { { "/c:1234" }, RunMode::Settings },
        { { "/p", "1234" }, RunMode::Settings },
        { { "/S:1" }, RunMode::Settings },
        { { "/S " }, RunMode::Settings },
        { { "-s" }, RunMode::Settings },
        { { "S" }, RunMode::Settings },
        { { "/c", "/S" }, RunMode::Settings },
    };
    for (const auto& c : cases) {
        // Brackets make an empty or space-ended argument visible in the trace, e.g. "[/S ]".
        std::string joined;
        for (const auto& argument : c.arguments)
            joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(RunModeOf(c.arguments), c.expected);
    }
}

} // namespace
