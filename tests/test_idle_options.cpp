// The idle daemon's command line, its idle time from the settings file,
// which idle source it takes, and what it says of a saver that failed.

#include "idle/Options.h"
#include "idle/SaverProcess.h"
#include "idle/SourceChoice.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using idle::Command;
using idle::Source;

// Lets the tables pass brace lists; the list holds no program name, since an empty list parses as
// Run.
idle::ParsedOptions parse(std::vector<std::string_view> arguments)
{
    return idle::parseOptions(arguments);
}

// Only plain decimal digits pass, and leading zeros are allowed ("0300" gives 300). A sign, a
// fraction, a suffix, a leading space, the empty string, 0, 86401 and a number too large for any
// integer all give nullopt rather than a wrapped or clamped value.
TEST(IdleOptions, TimeoutTakesWholeSecondsFromOneTo86400)
{
    static const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        { "1", 1 },
        { "300", 300 },
        { "0300", 300 },
        { "86400", 86400 },
        { "86401", std::nullopt },
        { "0", std::nullopt },
        { "-5", std::nullopt },
        { "+5", std::nullopt },
        { "5.0", std::nullopt },
        { "5s", std::nullopt },
        { " 5", std::nullopt },
        { "", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(idle::parseTimeout(c.text), c.expected);
    }
}

// With no --timeout the field stays empty, unlike any given value. The separate and the = form
// must both give 42.
TEST(IdleOptions, CommandLine)
{
    idle::ParsedOptions none = parse({});
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->command, Command::Run);
    EXPECT_FALSE(none.options->timeout);

    for (auto arguments : { std::vector<std::string_view> { "--timeout", "42" }, { "--timeout=42" } }) {
        SCOPED_TRACE(arguments[0]);
        idle::ParsedOptions parsed = parse(arguments);
        ASSERT_TRUE(parsed.options);
        EXPECT_EQ(parsed.options->timeout, 42);
    }
    static const struct {
        const char* option;
        Command command;
    } commands[] = {
        { "--help", Command::Help },
        { "--status", Command::Status },
        { "--pause", Command::Pause },
        { "--resume", Command::Resume },
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.option);
        idle::ParsedOptions parsed = parse({ c.option });
        ASSERT_TRUE(parsed.options);
        EXPECT_EQ(parsed.options->command, c.command);
    }
}

// Each error must hold its fragment and no newline. A missing value gets the whole rule, and a bad
// value is quoted back. "/S" is as unknown as a dashed option. The -x after a valid --help is
// still reported, so --help does not end parsing.
TEST(IdleOptions, BadCommandLinesSayWhyInOneLine)
{
    static const struct {
        std::vector<std::string_view> arguments;
        const char* says;
    } cases[] = {
        { { "--timeout" }, "--timeout wants a whole number of seconds from 1 to 86400" },
        { { "--timeout", "0" }, "not '0'" },
        { { "--timeout=abc" }, "not 'abc'" },
        { { "--timeout", "90000" }, "not '90000'" },
        { { "--frobnicate" }, "unknown option '--frobnicate'" },
        { { "/S" }, "unknown option '/S'" },
        { { "--help", "-x" }, "unknown option '-x'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        idle::ParsedOptions parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

TEST(IdleOptions, HelpNamesEveryOption)
{
    const std::string help = idle::helpText();
    for (const char* option : { "--timeout SECONDS", "--status", "--pause", "--resume", "--help" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.find(option), std::string::npos);
    }
}

// storedTimeout takes the raw settings value, or nullopt when there is none, and the file's path.
// An absent value gives 300 silently. An empty, non-numeric, zero or out-of-range value also gives
// 300, with a warning that starts with the path and a colon and quotes the bad text.
TEST(IdleOptions, StoredTimeoutFallsBackToTheDefaultNamingTheFile)
{
    idle::StoredTimeout missing = idle::storedTimeout(std::nullopt, "/home/u/.config/GALVENTRIS.INI");
    EXPECT_EQ(missing.seconds, 300);
    EXPECT_TRUE(missing.warning.empty());

    idle::StoredTimeout stored = idle::storedTimeout("45", "/home/u/.config/GALVENTRIS.INI");
    EXPECT_EQ(stored.seconds, 45);
    EXPECT_TRUE(stored.warning.empty());

    for (const char* bad : { "", "soon", "0", "100000" }) {
        SCOPED_TRACE(bad);
        idle::StoredTimeout read = idle::storedTimeout(std::string(bad), "/home/u/.config/GALVENTRIS.INI");
        EXPECT_EQ(read.seconds, 300);
        EXPECT_EQ(read.warning.rfind("/home/u/.config/GALVENTRIS.INI: ", 0), 0u) << read.warning;
        EXPECT_NE(read.warning.find("'" + std::string(bad) + "'"), std::string::npos) << read.warning;
    }
}

// SessionFacts is filled by position, so each row's values follow its declared field order. Only
// the last row sets a seventh field; in the others it is value-initialized.
TEST(IdleSourceChoice, GnomeThenWaylandThenX11AndNeverX11InsideWayland)
{
    static const struct {
        const char* name;
        idle::SessionFacts facts;
        std::optional<Source> expected;
        const char* problem;
    } cases[] = {
        { "GNOME on Wayland", { true, true, false, false, true, false }, Source::GnomeIdleMonitor, "" },
        { "GNOME on X11", { true, false, false, false, true, true }, Source::GnomeIdleMonitor, "" },
        { "KWin", { false, true, true, true, true, false }, Source::WaylandExtIdleNotifier, "" },
        { "sway with XWayland", { false, true, false, true, true, false }, Source::WaylandKdeIdle, "" },
        // weston with XWayland: XWayland's X11 is no way out.
        { "weston", { false, true, false, false, true, true }, std::nullopt, "neither ext_idle_notifier_v1 nor org_kde_kwin_idle" },
        { "X11", { false, false, false, false, true, true }, Source::X11ScreenSaver, "" },
        { "X11 without the extension", { false, false, false, false, true, false }, std::nullopt, "MIT-SCREEN-SAVER" },
        { "nothing", {}, std::nullopt, "no desktop to watch" },
        // A compositor that took the connection and never answered: its
        // XWayland's X11 is no way out either.
        { "a silent compositor", { false, false, false, false, true, true, true }, std::nullopt, "does not answer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        idle::SourceChoice choice = idle::chooseSource(c.facts);
        EXPECT_EQ(choice.source, c.expected);
        // An empty expected fragment always matches, because find of an empty string returns 0.
        // For those rows the next check, an empty problem exactly when a source is chosen, does
        // the work.
        EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
        EXPECT_EQ(choice.problem.empty(), choice.source.has_value());
    }
}

// Exit status 0 gives nullopt, so there is nothing to report. A nonzero status gives the full
// sentence. A signal death is checked only for "signal 9", the number SIGKILL has on Linux.
TEST(IdleSaverEnd, OnlyAFailureIsReported)
{
    using Kind = idle::SaverEnd::Kind;
    EXPECT_FALSE(idle::saverFailure({ Kind::Exited, 0 }));
    std::optional<std::string> status = idle::saverFailure({ Kind::Exited, 1 });
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, "the saver ended with status 1; it starts again after the next idle time");
    std::optional<std::string> killed = idle::saverFailure({ Kind::Signalled, SIGKILL });
    ASSERT_TRUE(killed);
    EXPECT_NE(killed->find("signal 9"), std::string::npos) << *killed;
}

} // namespace
