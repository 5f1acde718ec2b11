// When the idle daemon starts the saver, on a fake clock: the source's word,
// the inhibits, the saver's end and the daemon's own timer.

#include "idle/IdleCycle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using idle::Decision;
using idle::IdleCycle;
using idle::State;
using idle::TimePoint;

const TimePoint start = TimePoint() + 1000h;

TimePoint at(std::chrono::seconds offset)
{
    return start + offset;
}

const Decision start_saver { .startSaver = true, .wakeAt = std::nullopt };
const Decision nothing {};
Decision wake(std::chrono::seconds offset)
{
    return { .startSaver = false, .wakeAt = at(offset) };
}

TEST(IdleCycle, StartsTheSaverWhenTheSourceSaysTheIdleTimeHasPassed)
{
    IdleCycle cycle(300s);
    EXPECT_EQ(cycle.state(), State::Waiting);
    EXPECT_EQ(cycle.idleBegan(at(300s), 300s), start_saver);
    EXPECT_EQ(cycle.state(), State::SaverRunning);
}

TEST(IdleCycle, NeverStartsASecondSaverWhileOneRuns)
{
    IdleCycle cycle(300s);
    ASSERT_EQ(cycle.idleBegan(at(300s), 300s), start_saver);
    // Input, then idle again, while the first saver still runs (it could
    // not have the keyboard, say, and has not ended yet).
    EXPECT_EQ(cycle.activity(at(301s)), nothing);
    EXPECT_EQ(cycle.idleBegan(at(601s), 300s), nothing);
    EXPECT_EQ(cycle.timerFired(at(700s)), nothing);
    EXPECT_EQ(cycle.state(), State::SaverRunning);
}

TEST(IdleCycle, AfterASaverEndedByInputTheSourcesNextIdleStartsItAgain)
{
    IdleCycle cycle(300s);
    ASSERT_EQ(cycle.idleBegan(at(300s), 300s), start_saver);
    // The key that ends the saver reaches the source first...
    EXPECT_EQ(cycle.activity(at(400s)), nothing);
    EXPECT_EQ(cycle.saverEnded(at(400s) + 50ms), nothing);
    EXPECT_EQ(cycle.state(), State::Waiting);
    // ...and the source's count from that key is the whole idle time: no
    // timer of the daemon's own is needed.
    EXPECT_EQ(cycle.idleBegan(at(700s), 300s), start_saver);
}

TEST(IdleCycle, ASaverThatFailsWithoutInputStartsAgainAfterAWholeIdleTime)
{
    IdleCycle cycle(300s);
    ASSERT_EQ(cycle.idleBegan(at(300s), 300s), start_saver);
    // Status 1 (another program holds the keyboard): the source saw no
    // input and still says idle, so the daemon counts the idle time itself.
    EXPECT_EQ(cycle.saverEnded(at(302s)), wake(602s));
    EXPECT_EQ(cycle.state(), State::Waiting);
    EXPECT_EQ(cycle.timerFired(at(601s)), wake(602s)); // woken early: waits on
    EXPECT_EQ(cycle.timerFired(at(602s)), start_saver);
    // It fails again: again a whole idle time.
    EXPECT_EQ(cycle.saverEnded(at(603s)), wake(903s));
    // Input meanwhile cancels the timer; the source's next idle decides.
    EXPECT_EQ(cycle.activity(at(700s)), nothing);
    EXPECT_EQ(cycle.idleBegan(at(1000s), 300s), start_saver);
}

TEST(IdleCycle, NoSaverWhileInhibitedAndAWholeIdleTimeAfterTheLastInhibitEnds)
{
    IdleCycle cycle(300s);
    EXPECT_EQ(cycle.setInhibited(true, at(10s)), nothing);
    EXPECT_EQ(cycle.state(), State::Inhibited);
    EXPECT_EQ(cycle.idleBegan(at(300s), 300s), nothing);
    EXPECT_EQ(cycle.timerFired(at(500s)), nothing);
    // Released while the desktop stays idle: not at once, but a whole idle
    // time from the release.
    EXPECT_EQ(cycle.setInhibited(false, at(1000s)), wake(1300s));
    EXPECT_EQ(cycle.state(), State::Waiting);
    EXPECT_EQ(cycle.timerFired(at(1300s)), start_saver);
}

TEST(IdleCycle, AReleaseShortlyAfterInputStillWaitsAWholeIdleTimeFromTheRelease)
{
    IdleCycle cycle(300s);
    cycle.setInhibited(true, at(0s));
    cycle.activity(at(100s));
    EXPECT_EQ(cycle.setInhibited(false, at(250s)), nothing);
    // The source counts from the input at 100 s; the daemon from 250 s.
    EXPECT_EQ(cycle.idleBegan(at(400s), 300s), wake(550s));
    EXPECT_EQ(cycle.timerFired(at(550s)), start_saver);
}

TEST(IdleCycle, AnInhibitTakenWhileTheSaverRunsLetsItRunAndHoldsOffTheNext)
{
    IdleCycle cycle(300s);
    ASSERT_EQ(cycle.idleBegan(at(300s), 300s), start_saver);
    EXPECT_EQ(cycle.setInhibited(true, at(310s)), nothing);
    EXPECT_EQ(cycle.state(), State::SaverRunning);
    cycle.activity(at(320s));
    EXPECT_EQ(cycle.saverEnded(at(320s)), nothing);
    EXPECT_EQ(cycle.state(), State::Inhibited);
    EXPECT_EQ(cycle.idleBegan(at(620s), 300s), nothing);
}

TEST(IdleCycle, ASourceThatCountsLessThanTheIdleTimeIsFollowedByTheDaemonsTimer)
{
    // An X server counts at most 32767 seconds.
    IdleCycle cycle(86400s);
    EXPECT_EQ(cycle.idleBegan(at(32767s), 32767s), wake(86400s));
    EXPECT_EQ(cycle.activity(at(40000s)), nothing);
    EXPECT_EQ(cycle.idleBegan(at(72767s), 32767s), wake(126400s));
    EXPECT_EQ(cycle.timerFired(at(126400s)), start_saver);
}

TEST(IdleCycle, ARepeatedIdleWordDoesNotMoveTheStartOfTheIdleTime)
{
    IdleCycle cycle(600s);
    EXPECT_EQ(cycle.idleBegan(at(300s), 300s), wake(600s));
    EXPECT_EQ(cycle.idleBegan(at(400s), 300s), wake(600s));
    EXPECT_EQ(cycle.timerFired(at(600s)), start_saver);
}

} // namespace
