#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace {

class FrameTimerTest : public ::testing::Test {
protected:
    FrameTimerTest()
    {
        timer.setInterval(60);
        timer.OnTimer = [this](int lag) { ticks.push_back({ clock.time, lag }); };
    }

    struct Tick {
        std::uint32_t at;
        int lag;
        bool operator==(const Tick&) const = default;
    };

    platform::TApplication app;
    FakeClock clock;
    platform::TDXTimer timer { clock };
    std::vector<Tick> ticks;
};

TEST_F(FrameTimerTest, TicksAtTheFirstPollAtLeastOneIntervalAfterThePrevious)
{
    timer.setEnabled(true); // starts counting at 1000
    static const struct {
        std::uint32_t pollAt;
        std::optional<int> next;
    } polls[] = {
        { 1000, 60 },
        { 1059, 1 },
        { 1060, 60 }, // tick
        { 1100, 20 },
        { 1135, 60 }, // tick, 15 ms late: the next counts from here
        { 1194, 1 },
        { 1400, 60 }, // tick after a long stall: one tick, lag 4, no catching up
        { 1401, 59 },
    };
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.pollAt);
        clock.time = poll.pollAt;
        EXPECT_EQ(timer.idle(), poll.next);
    }
    EXPECT_EQ(ticks, (std::vector<Tick> { { 1060, 1 }, { 1135, 1 }, { 1400, 4 } }));
}

TEST_F(FrameTimerTest, OnlyAnEnabledTimerIsPolled)
{
    EXPECT_EQ(timer.idle(), std::nullopt);
    timer.setEnabled(true);
    clock.time += 30;
    timer.setEnabled(true); // enabling an enabled timer changes nothing
    clock.time += 30;
    EXPECT_EQ(timer.idle(), 60);
    EXPECT_EQ(ticks.size(), 1u);
    timer.setEnabled(false);
    clock.time += 600;
    EXPECT_EQ(timer.idle(), std::nullopt);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(FrameTimerTest, PausesWhileInactiveAndCountsAfreshOnReactivation)
{
    timer.setEnabled(true);
    clock.time += 50;
    app.setActive(false);
    clock.time += 500;
    EXPECT_EQ(timer.idle(), std::nullopt);
    app.setActive(true);
    clock.time += 59;
    EXPECT_EQ(timer.idle(), 1);
    clock.time += 1;
    timer.idle();
    EXPECT_EQ(ticks, (std::vector<Tick> { { 1610, 1 } }));
}

// A due tick waits while the frame before is on its way, asking again as
// often as the display says, and for one second at most; a display whose
// word wakes the loop is not asked on a timer.
TEST_F(FrameTimerTest, ADueTickWaitsForTheFrameBeforeForOneSecondAtMost)
{
    bool onItsWay = false;
    static const struct {
        std::uint32_t pollAt;
        bool onItsWay;
        std::optional<int> askAgainMs;
        std::optional<int> next;
    } polls[] = {
        { 1060, false, 4, 60 }, // tick
        { 1100, true, 4, 20 }, // not due: the frame on its way is no matter
        { 1120, true, 4, 4 }, // due: waits
        { 1150, true, std::nullopt, 970 }, // the display's word wakes the loop
        { 1170, false, 4, 60 }, // shown: the tick, 50 ms late, counts from here
        { 1230, true, 4, 4 },
        { 2229, true, 4, 1 }, // the last millisecond of the wait
        { 2230, true, 4, 60 }, // a second waited: the tick goes all the same
    };
    timer.setEnabled(true);
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.pollAt);
        clock.time = poll.pollAt;
        onItsWay = poll.onItsWay;
        app.setFrameGate([&] { return !onItsWay; }, poll.askAgainMs);
        EXPECT_EQ(timer.idle(), poll.next);
    }
    EXPECT_EQ(ticks, (std::vector<Tick> { { 1060, 1 }, { 1170, 1 }, { 2230, 17 } }));
}

TEST_F(FrameTimerTest, SurvivesTheClockWrappingAround)
{
    clock.time = 0xFFFFFFF0u;
    timer.setEnabled(true);
    clock.time = 0x2Cu; // 60 ms later, across the wrap
    timer.idle();
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(FrameTimerTest, TheLoopSleepsBetweenTicksInsteadOfSpinning)
{
    struct Window : platform::TForm {
        FakeEvents events;
        platform::EventSource* eventSource() override { return &events; }
        void showWindow() override { }
        void hideWindow() override { }
    };
    Window* window = nullptr;
    app.CreateForm(window);
    window->events.clock = &clock;
    timer.setEnabled(true);
    timer.OnTimer = [&](int) {
        ticks.push_back({ clock.time, 1 });
        if (ticks.size() == 3)
            window->Close();
    };
    app.Run();
    EXPECT_EQ(ticks, (std::vector<Tick> { { 1060, 1 }, { 1120, 1 }, { 1180, 1 } }));
    EXPECT_EQ(window->events.waits, (std::vector<std::optional<int>> { 60, 60, 60 }));
}

} // namespace
