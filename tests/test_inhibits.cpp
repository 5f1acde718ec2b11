// The idle daemon's inhibits: cookies, callers, and the user's own pause.

#include "idle/Inhibits.h"

#include <gtest/gtest.h>

namespace {

using idle::Inhibits;
using idle::WallTime;

const WallTime noon = WallTime() + std::chrono::hours(12);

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

TEST(Inhibits, CookiesWrapPastZero)
{
    Inhibits inhibits(0xfffffffeu);
    EXPECT_EQ(inhibits.add(":1.1", "a", "", noon), 0xffffffffu);
    EXPECT_EQ(inhibits.add(":1.1", "b", "", noon), 1u);
    EXPECT_EQ(inhibits.add(":1.1", "c", "", noon), 2u);
}

} // namespace
