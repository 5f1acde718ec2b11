/*
 * Tests the application object's form lifecycle and event loop with fake forms whose handlers
 * append to one shared journal, so each test compares the journal with the order it expects.
 * Events are lambdas queued in a form's FakeEvents and are run by the loop once the form is shown.
 * Idle clients and watched descriptors exercise the loop's timeouts and its own wait on a toolkit
 * descriptor. The failure tests capture standard error and check the "vantaline: " prefix and the
 * status that comes from runProgram or ExitCode.
 */
#include "FakePlatform.h"

#include "platform/app/EndSignals.h"
#include "platform/app/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace {

// Shared by every form and handler, and cleared in SetUp so each test sees only its own entries.
std::vector<std::string> journal;

// A window kind made for the tests: it records its handlers and shows
// through a fake toolkit.
class TestForm : public platform::TForm {
public:
    explicit TestForm(std::string name = "form")
        : m_name(std::move(name))
    {
        journal.push_back("construct " + m_name);
    }
    ~TestForm() override { journal.push_back("destroy " + m_name); }

    // Offers no event source until showWindow has run, so the queued events are reachable only
    // after the form is shown.
    platform::EventSource* eventSource() override { return m_shown ? &events : nullptr; }

    FakeEvents events;

protected:
    void FormCreate() override { journal.push_back("create " + m_name); }
    void FormShow() override { journal.push_back("show " + m_name); }
    void FormClose() override { journal.push_back("close " + m_name); }
    // showWindow writes no journal entry, so the "show" entries come from FormShow alone.
    void showWindow() override { m_shown = true; }
    void hideWindow() override { journal.push_back("hide " + m_name); }

private:
    std::string m_name;
    bool m_shown = false;
};

struct FormA : TestForm {
    FormA() : TestForm("A") { }
};
struct FormB : TestForm {
    FormB() : TestForm("B") { }
};
// Uses the default name "form", which is why the creating-failure test expects "construct form"
// and "destroy form".
struct FailingForm : TestForm {
    void FormCreate() override { throw platform::Exception("Display mode cannot be changed (640x480 16bit)"); }
};

class ApplicationTest : public ::testing::Test {
protected:
    // ExitCode is global, so it is reset on both sides of each test to keep one test's failure
    // status out of the next.
    void SetUp() override
    {
        journal.clear();
        platform::ExitCode = 0;
    }
    void TearDown() override { platform::ExitCode = 0; }
};

TEST_F(ApplicationTest, CreatesInOrderRunsCreateAtOnceAndTheFirstIsMain)
{
    FormA* a = nullptr;
    FormB* b = nullptr;
    {
        platform::TApplication app;
        app.CreateForm(a);
        EXPECT_EQ(journal, (std::vector<std::string> { "construct A", "create A" }));
        app.CreateForm(b);
        EXPECT_EQ(app.MainForm(), a);
        EXPECT_FALSE(a->Visible());
        EXPECT_FALSE(b->Visible());
        // Closing the main window from its first event ends Run; the forms are then destroyed in
        // reverse order of creation, B before A, when app leaves the scope.
        a->events.queue.push_back([&] { a->Close(); });
        app.Run();
        EXPECT_FALSE(b->Visible()) << "only the main window is shown";
    }
    EXPECT_EQ(journal, (std::vector<std::string> {
                           "construct A", "create A", "construct B", "create B",
                           "show A", "close A", "hide A", "destroy B", "destroy A" }));
}

TEST_F(ApplicationTest, ClosingAnotherWindowDoesNotEndTheLoop)
{
    platform::TApplication app;
    FormA* a = nullptr;
    FormB* b = nullptr;
    app.CreateForm(a);
    app.CreateForm(b);
    a->events.queue.push_back([&] { b->Close(); });
    app.Run();
    EXPECT_TRUE(a->events.blockedForever) << "the loop went on waiting after the other window closed";
}

TEST_F(ApplicationTest, HaltEndsAtOnceWithoutCloseHandlers)
{
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    a->events.queue.push_back([&] {
        journal.push_back("handler");
        platform::Application->Halt();
        journal.push_back("after halt");
    });
    a->events.queue.push_back([&] { journal.push_back("next event"); });
    app.Run();
    // Halt does not return to the handler: "after halt" and the next queued event never run, and
    // no close or hide is recorded.
    EXPECT_EQ(journal, (std::vector<std::string> { "construct A", "create A", "show A", "handler" }));
    EXPECT_TRUE(a->Visible()) << "no close ran";
    // Halt skipped the close, so the form is still alive until destroyForms is called.
    app.destroyForms();
    EXPECT_EQ(journal.back(), "destroy A");
}

TEST_F(ApplicationTest, ReportsFailuresAndCarriesOn)
{
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    // The failure is both shown through the fake box (errors) and written to standard error, and
    // the loop then goes on to the queued close.
    a->events.queue.push_back([] { throw platform::Exception("Surface cannot be made"); });
    a->events.queue.push_back([&] { a->Close(); });
    testing::internal::CaptureStderr();
    app.Run();
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a->events.errors, (std::vector<std::string> { "Surface cannot be made" }));
    EXPECT_NE(written.find("Surface cannot be made"), std::string::npos);
    EXPECT_EQ(journal.back(), "hide A") << "the loop carried on to the close";
}

TEST_F(ApplicationTest, AFailureReportedInTheRunEndsTheProgramWithAFailureStatus)
{
    auto entry = [](int, char**) {
        platform::TApplication app;
        FormA* a = nullptr;
        app.CreateForm(a);
        a->events.queue.push_back([] { throw platform::Exception("Surface cannot be made"); });
        a->events.queue.push_back([&] { a->Close(); });
        app.Run();
        return 0;
    };
    testing::internal::CaptureStderr();
    // runProgram returns 1 because a failure was reported during Run, even though the entry itself
    // returns 0.
    EXPECT_EQ(platform::runProgram(entry, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: Surface cannot be made\n");
}

TEST_F(ApplicationTest, AFailureThatNoBoxCanShowEndsTheRun)
{
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    // When the box cannot be shown, the failure ends the run: Run terminates, ExitCode becomes
    // EXIT_FAILURE, and the second queued event must not run.
    a->events.boxShown = false;
    a->events.queue.push_back([] { throw platform::Exception("Surface cannot be made"); });
    a->events.queue.push_back([] { journal.push_back("carried on"); });
    testing::internal::CaptureStderr();
    app.Run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: Surface cannot be made\n");
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "carried on"), 0) << "the run went on after an unread failure";
    EXPECT_EQ(platform::ExitCode, EXIT_FAILURE);
}

TEST_F(ApplicationTest, ReportsToStandardErrorBeforeAnyWindowIsShown)
{
    platform::TApplication app;
    testing::internal::CaptureStderr();
    // With no form yet, HandleException writes to standard error with the "vantaline: " prefix.
    app.HandleException(platform::Exception("Unable to write to GALVENTRIS.INI"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: Unable to write to GALVENTRIS.INI\n");
}

TEST_F(ApplicationTest, AFailureWhileCreatingEndsTheProgramWithAFailureStatus)
{
    auto entry = [](int, char**) {
        platform::TApplication app;
        FormA* a = nullptr;
        FailingForm* failing = nullptr;
        app.CreateForm(a);
        app.CreateForm(failing);
        journal.push_back("not reached");
        app.Run();
        return 0;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runProgram(entry, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: Display mode cannot be changed (640x480 16bit)\n");
    // The exception leaves CreateForm: the failing form is destroyed first, then A, and neither
    // "not reached" nor Run is reached.
    EXPECT_EQ(journal, (std::vector<std::string> { "construct A", "create A", "construct form", "destroy form", "destroy A" }));
}

TEST_F(ApplicationTest, AMainWindowThatCannotBeShownEndsTheRunWithAFailureStatus)
{
    // The main window's showWindow throws, so Run fails before any event and runProgram reports
    // the message with status 1.
    struct NoDisplay : TestForm {
        platform::EventSource* eventSource() override { return nullptr; }
        void showWindow() override { throw platform::Exception("The display cannot be opened: no display is available"); }
    };
    auto entry = [](int, char**) {
        platform::TApplication app;
        NoDisplay* form = nullptr;
        app.CreateForm(form);
        app.Run();
        return 0;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runProgram(entry, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: The display cannot be opened: no display is available\n");
}

TEST_F(ApplicationTest, IdleWorkRunsOnlyWhenNoEventIsWaiting)
{
    struct Probe : platform::IdleClient {
        std::optional<int> idle() override
        {
            journal.push_back("idle");
            // Asks for at most 50 ms before the next idle call, and events.waits records that
            // value for each wait.
            return 50;
        }
        void applicationActivated(bool) override { }
    } probe;
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    app.addIdleClient(&probe);
    a->events.queue.push_back([] { journal.push_back("event 1"); });
    a->events.queue.push_back([] { journal.push_back("event 2"); });
    int waits = 0;
    // The close is queued at the second wait, so idle runs twice, once before each wait, and only
    // after both queued events have been handled.
    a->events.onWait = [&] {
        if (++waits == 2)
            a->events.queue.push_back([&] { a->Close(); });
    };
    app.Run();
    app.removeIdleClient(&probe);
    EXPECT_EQ(journal, (std::vector<std::string> {
                           "construct A", "create A", "show A", "event 1", "event 2",
                           "idle", "idle", "close A", "hide A" }));
    EXPECT_EQ(a->events.waits, (std::vector<std::optional<int>> { 50, 50 })) << "the loop sleeps until the idle work is due";
}

// A toolkit connection for the loop to watch: one end of a pipe, whose
// bytes it reads when the loop's wait finds them, as events to dispatch.
struct PipeConnection : platform::WatchedDescriptor {
    PipeConnection() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
    ~PipeConnection() override
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    // Records the timeout the loop offers, then shortens it to ownDeadline if that is earlier:
    // with an offer of 5000 and ownDeadline 1000 the wait becomes 1000, and with no offer it also
    // becomes 1000. Returning true makes the loop poll the read end for input.
    bool prepareWait(pollfd& entry, std::optional<int>& timeoutMs) override
    {
        timeouts.push_back(timeoutMs);
        if (ownDeadline && (!timeoutMs || *ownDeadline < *timeoutMs))
            timeoutMs = ownDeadline;
        entry = { ends[0], POLLIN, 0 };
        return true;
    }
    void waited(short revents) override
    {
        char byte;
        // The read end is nonblocking, so the loop drains every waiting byte and stops when read
        // finds the pipe empty.
        while ((revents & POLLIN) && ::read(ends[0], &byte, 1) == 1)
            read.push_back(byte);
    }
    void send(char byte) { EXPECT_EQ(::write(ends[1], &byte, 1), 1); }

    int ends[2] = { -1, -1 };
    std::string read;
    std::vector<std::optional<int>> timeouts;
    std::optional<int> ownDeadline;
};

// The loop of a toolkit that hands its descriptor over: the loop itself
// waits on it, beside the end signals, and the toolkit only reads.
class WatchedLoopTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        // Holding the end signals leaves a raised one pending for the loop's descriptor, and
        // takeEndSignal clears any that a test left behind, here and in TearDown.
        platform::holdEndSignals();
        platform::takeEndSignal();
    }
    void TearDown() override
    {
        platform::takeEndSignal();
        ApplicationTest::TearDown();
    }
};

// Idle work that asks for the given wait each round, and runs what the test
// gives it at a round; after the last round it gives up, so that a loop
// that never ends by itself fails the test instead of hanging it.
struct Rounds : platform::IdleClient {
    int wait = 5000;
    int last = 3;
    int count = 0;
    std::function<void(int)> at = [](int) { };
    // Runs at with the round number, then terminates once count passes last: with last 3, the
    // fourth call records "gave up".
    std::optional<int> idle() override
    {
        at(++count);
        if (count > last) {
            journal.push_back("gave up");
            platform::Application->Terminate();
        }
        return wait;
    }
    void applicationActivated(bool) override { }
};

TEST_F(WatchedLoopTest, TheLoopWaitsOnTheToolkitsDescriptorAndTheToolkitReadsWhatCame)
{
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    PipeConnection connection;
    // The byte is already waiting, so the first poll returns at once; round 2 closes the form
    // before a second wait, which leaves a single recorded offer of 5000 from Rounds.wait.
    connection.ownDeadline = 1000;
    app.addWatched(&connection);
    connection.send('k');
    Rounds rounds;
    rounds.at = [&](int round) {
        if (round == 2)
            a->Close();
    };
    app.addIdleClient(&rounds);
    app.Run();
    app.removeIdleClient(&rounds);
    app.removeWatched(&connection);
    EXPECT_EQ(connection.read, "k");
    // The loop polled the watched descriptor itself and never used the form's fake wait.
    EXPECT_TRUE(a->events.waits.empty()) << "the toolkit waited by itself";
    EXPECT_EQ(connection.timeouts, (std::vector<std::optional<int>> { 5000 })) << "the timer decides the wait";
}

TEST_F(WatchedLoopTest, AnEndSignalWhileTheLoopWaitsClosesTheMainWindow)
{
    platform::TApplication app;
    FormA* a = nullptr;
    app.CreateForm(a);
    PipeConnection connection;
    app.addWatched(&connection);
    Rounds rounds;
    rounds.wait = 50;
    app.addIdleClient(&rounds);
    // Held, so it only makes the loop's descriptor readable.
    ::raise(SIGTERM);
    // The pending signal wakes the first wait, and the main window closes as a user's close would,
    // without "gave up" or any failure status.
    app.Run();
    app.removeIdleClient(&rounds);
    app.removeWatched(&connection);
    EXPECT_EQ(journal, (std::vector<std::string> { "construct A", "create A", "show A", "close A", "hide A" }));
    EXPECT_EQ(platform::ExitCode, 0) << "an end signal is no failure";
    // The loop must consume the signal, not only react to it.
    EXPECT_FALSE(platform::endSignalWaiting()) << "the loop left the signal waiting";
}

TEST_F(WatchedLoopTest, ARunThatFailedSaysWhyClosesTheMainWindowAndEndsWithAFailureStatus)
{
    auto entry = [](int, char**) {
        platform::TApplication app;
        FormA* a = nullptr;
        app.CreateForm(a);
        PipeConnection connection;
        app.addWatched(&connection);
        // RunFailed from a handler closes the main window, ends the run, and makes runProgram
        // print the reason and return 1.
        a->events.queue.push_back([] { platform::Application->RunFailed("the connection to the display was lost"); });
        app.Run();
        app.removeWatched(&connection);
        return 0;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runProgram(entry, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantaline: the connection to the display was lost\n");
    EXPECT_EQ(journal, (std::vector<std::string> { "construct A", "create A", "show A", "close A", "hide A", "destroy A" }));
}

} // namespace
