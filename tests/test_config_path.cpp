/*
 * Checks where the settings file is written: with HOME moved into a temporary root, an unset,
 * empty or relative XDG_CONFIG_HOME falls back to HOME/.config, while an absolute one is used as
 * is. Each case writes a speed, finds the file, reads the value back and deletes the file; HOME is
 * restored at the end.
 */
#include "settings/Settings.h"

#include "TempConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsFile, LivesInTheUserConfigurationDirectory)
{
    TempConfig config;
    const std::string home = (config.root() / "home").string();
    const char* oldHome = std::getenv("HOME");
    // Copied because the pointer getenv returned may not survive the setenv below.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    static const struct {
        const char* xdg; // nullptr: unset
        const char* expected; // relative to the temporary root
    } cases[] = {
        { nullptr, "home/.config/GALVENTRIS.INI" },
        { "", "home/.config/GALVENTRIS.INI" },
        { "relative/dir", "home/.config/GALVENTRIS.INI" },
        { "ABS", "xdg/GALVENTRIS.INI" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // "ABS" is a marker for an absolute path under the temporary root, which is only known at
        // run time.
        if (!c.xdg)
            ::unsetenv("XDG_CONFIG_HOME");
        else if (std::string(c.xdg) == "ABS")
            ::setenv("XDG_CONFIG_HOME", (config.root() / "xdg").c_str(), 1);
        else
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        settings::WriteSpeed(11);
        EXPECT_TRUE(std::filesystem::exists(config.root() / c.expected));
        EXPECT_EQ(settings::ReadSpeed(), 11);
        // Removed so a later case sharing this path cannot pass on an earlier case's file.
        std::filesystem::remove(config.root() / c.expected);
    }
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
