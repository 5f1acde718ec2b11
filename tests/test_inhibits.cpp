// The idle daemon's inhibits: cookies, callers, and the user's own pause.

#include "idle/Inhibits.h"

#include <gtest/gtest.h>

namespace {

using idle::Inhibits;
using idle::WallTime;

// Used only as the since stamp that the tests compare back.
const WallTime noon = WallTime() + std::chrono::hours(12);

// Cookies are nonzero and distinct, and list() keeps the order of add. A release needs both the
// cookie and the caller that took it. A foreign caller, an unknown cookie or a second release each
// return false and change nothing.
TEST(Inhibits, EachInhibitHoldsTheSaverOffUntilItsOwnCallerReleasesIt)
{
    Inhibits inhibits;
    EXPECT_FALSE(inhibits.held());
    const std::uint32_t video = inhibits.add(":1.7", "firefox", "video-playing", noon);
    const std::uint32_t call = inhibits.add(":1.9", "chromium", "WebRTC", noon);
    EXPECT_NE(video, 0u);
    EXPECT_NE(call, video);
    ASSERT_EQ(inhibits.list().size(), 2u);
    EXPECT_EQ(inhibits.list()[0].application, "firefox");
    EXPECT_EQ(inhibits.list()[0].reason, "video-playing");

    // Another caller's cookie, or one never given, changes nothing.
    EXPECT_FALSE(inhibits.release(video, ":1.9"));
    EXPECT_FALSE(inhibits.release(9999, ":1.7"));
    EXPECT_EQ(inhibits.list().size(), 2u);

    EXPECT_TRUE(inhibits.release(video, ":1.7"));
    EXPECT_FALSE(inhibits.release(video, ":1.7"));
    EXPECT_TRUE(inhibits.held());
    EXPECT_TRUE(inhibits.release(call, ":1.9"));
    EXPECT_FALSE(inhibits.held());
}

// releaseCaller returns how many inhibits it dropped: 2 here, then 0 on a repeat, while the other
// caller's inhibit still holds.
TEST(Inhibits, ACallerThatGoesReleasesAllItsInhibitsAndNoOneElses)
{
    Inhibits inhibits;
    inhibits.add(":1.7", "vlc", "one", noon);
    const std::uint32_t other = inhibits.add(":1.8", "mpv", "two", noon);
    inhibits.add(":1.7", "vlc", "three", noon);
    EXPECT_EQ(inhibits.releaseCaller(":1.7"), 2u);
    ASSERT_EQ(inhibits.list().size(), 1u);
    EXPECT_EQ(inhibits.list()[0].cookie, other);
    EXPECT_EQ(inhibits.releaseCaller(":1.7"), 0u);
    EXPECT_TRUE(inhibits.held());
}

// setReason is keyed by caller: the reason changes in place, and the cookie, position and since
// stay. A caller with no inhibit gives false.
TEST(Inhibits, ANewReasonKeepsTheInhibitAndWhenItBegan)
{
    Inhibits inhibits;
    const std::uint32_t cookie = inhibits.add("org.freedesktop.login1", "logind", "mpv: playing a film", noon);
    inhibits.add(":1.8", "vlc", "a film", noon);
    EXPECT_TRUE(inhibits.setReason("org.freedesktop.login1", "mpv: playing a film; firefox: video-playing"));
    ASSERT_EQ(inhibits.list().size(), 2u);
    EXPECT_EQ(inhibits.list()[0].cookie, cookie);
    EXPECT_EQ(inhibits.list()[0].reason, "mpv: playing a film; firefox: video-playing");
    EXPECT_EQ(inhibits.list()[0].since, noon);
    EXPECT_EQ(inhibits.list()[1].reason, "a film");
    EXPECT_FALSE(inhibits.setReason(":1.9", "nothing"));
}

// pause returns true only when it starts a pause, and a second pause keeps the first since. resume
// returns false when nothing was paused. The pause is not in list(), and no release, not even
// releaseCaller with an empty caller, ends it.
TEST(Inhibits, ThePauseHoldsUntilResumeWhateverTheCallersDo)
{
    Inhibits inhibits;
    EXPECT_FALSE(inhibits.resume());
    EXPECT_TRUE(inhibits.pause(noon));
    EXPECT_FALSE(inhibits.pause(noon + std::chrono::minutes(5)));
    EXPECT_EQ(inhibits.pausedSince(), noon);
    EXPECT_TRUE(inhibits.held());
    EXPECT_TRUE(inhibits.list().empty());

    const std::uint32_t cookie = inhibits.add(":1.7", "vlc", "video", noon);
    EXPECT_TRUE(inhibits.release(cookie, ":1.7"));
    EXPECT_EQ(inhibits.releaseCaller(""), 0u);
    EXPECT_TRUE(inhibits.held());

    EXPECT_TRUE(inhibits.resume());
    EXPECT_FALSE(inhibits.held());
}

// The argument seeds the counter: after 0xfffffffe comes 0xffffffff, then 0 is skipped and 1
// follows.
TEST(Inhibits, CookiesWrapPastZero)
{
    Inhibits inhibits(0xfffffffeu);
    EXPECT_EQ(inhibits.add(":1.1", "a", "", noon), 0xffffffffu);
    EXPECT_EQ(inhibits.add(":1.1", "b", "", noon), 1u);
    EXPECT_EQ(inhibits.add(":1.1", "c", "", noon), 2u);
}

} // namespace

// What --status prints of them.
#include "idle/Status.h"

#include <cstdlib>
#include <ctime>

namespace {

// TZ is set to UTC so the since stamps print alike everywhere. The pause, though taken last,
// prints first; an empty application shows as "(no name)", and an empty reason drops the colon
// part.
TEST(IdleStatus, NamesTheSourceTheTimeTheStateAndEveryInhibitWithWhoWhyAndSince)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2026-12-17 18:00:00 UTC.
    const WallTime at = WallTime(std::chrono::seconds(1797530400));
    Inhibits inhibits;
    EXPECT_EQ(idle::statusText("the X server's MIT-SCREEN-SAVER", std::chrono::seconds(300), idle::State::Waiting, inhibits),
        "idle source: the X server's MIT-SCREEN-SAVER\n"
        "idle time: 300 seconds\n"
        "state: waiting for the idle time\n"
        "inhibits: none\n");

    inhibits.add(":1.7", "firefox", "video-playing", at);
    inhibits.add(":1.9", "", "", at + std::chrono::seconds(61));
    inhibits.pause(at + std::chrono::hours(1));
    EXPECT_EQ(idle::statusText("X", std::chrono::seconds(5), idle::State::Inhibited, inhibits),
        "idle source: X\n"
        "idle time: 5 seconds\n"
        "state: inhibited: no saver starts\n"
        "inhibits:\n"
        "  vantaline-idle --pause, since 2026-12-17 19:00:00\n"
        "  firefox (:1.7): video-playing, since 2026-12-17 18:00:00\n"
        "  (no name) (:1.9), since 2026-12-17 18:01:01\n");
}

} // namespace
