// The saver's side of the screen guardian, against a stand-in guardian
// (fake_guardian.c): the link, its ends, and a guardian that fails.
#include "platform/x11/guardian/ScreenGuardian.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using platform::ScreenGuardian;

class ScreenGuardianTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaline-guardian-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        ::setenv("FAKE_GUARDIAN_LOG", (m_dir / "log").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void behave(const char* mode) { ::setenv("FAKE_GUARDIAN", mode, 1); }

    std::string log() const
    {
        std::ifstream in(m_dir / "log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits a while for the stand-in to log a line.
    bool logged(const std::string& line) const
    {
        for (int i = 0; i < 200; ++i) {
            if (log().find(line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    static bool gone(pid_t pid)
    {
        // Collected: no longer a child of this process at all.
        return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
    }

    std::filesystem::path m_dir;
};

const std::string fake = FAKE_GUARDIAN;

TEST_F(ScreenGuardianTest, ReadySetReleasedAndTheGuardianIsCollected)
{
    behave("ready");
    ScreenGuardian guardian;
    ASSERT_TRUE(guardian.start(fake));
    ASSERT_TRUE(guardian.waitReady(2000));
    guardian.set();
    guardian.set();
    pid_t pid = guardian.pid();
    guardian.released();
    EXPECT_FALSE(guardian.running());
    EXPECT_TRUE(gone(pid)) << "released() leaves the guardian uncollected";
    EXPECT_EQ(log(),
              "stdin socket\nown session yes\ndescriptors 0 1 2\n"
              "got s\ngot s\ngot x\n");
}

TEST_F(ScreenGuardianTest, NoOtherProgramTheSaverStartsHoldsTheLink)
{
    behave("ready");
    auto guardian = std::make_unique<ScreenGuardian>();
    ASSERT_TRUE(guardian->start(fake));
    ASSERT_TRUE(guardian->waitReady(2000));
    // A program started later, still running when the saver's side goes:
    // the guardian must see the end of the link all the same.
    pid_t other = -1;
    char* argv[] = { const_cast<char*>("sleep"), const_cast<char*>("5"), nullptr };
    ASSERT_EQ(::posix_spawnp(&other, "sleep", nullptr, nullptr, argv, environ), 0);
    guardian.reset();
    bool ended = logged("eof");
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_TRUE(ended) << log();
    EXPECT_EQ(log().find("got x"), std::string::npos) << "an end without released() is a death, not a release";
}

TEST_F(ScreenGuardianTest, AGuardianThatFailsOrStaysSilentIsStoppedAndTheSaverGoesOn)
{
    behave("fail");
    ScreenGuardian failing;
    ASSERT_TRUE(failing.start(fake));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(failing.waitReady(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a guardian that ended was waited for as if late";
    EXPECT_FALSE(failing.running());

    behave("silent");
    ScreenGuardian silent;
    ASSERT_TRUE(silent.start(fake));
    pid_t pid = silent.pid();
    EXPECT_FALSE(silent.waitReady(100));
    EXPECT_FALSE(silent.running());
    EXPECT_TRUE(gone(pid)) << "a late guardian must not stay to act on its own";
    silent.set();
    silent.released();
}

TEST_F(ScreenGuardianTest, AKilledGuardianCostsTheSaverNothing)
{
    behave("ready");
    ScreenGuardian guardian;
    ASSERT_TRUE(guardian.start(fake));
    ASSERT_TRUE(guardian.waitReady(2000));
    ::kill(guardian.pid(), SIGKILL);
    std::this_thread::sleep_for(50ms);
    // A write to a dead guardian must not raise SIGPIPE, which would end
    // this test as it would end the saver.
    guardian.set();
    guardian.set();
    guardian.released();
    EXPECT_FALSE(guardian.running());
}

TEST_F(ScreenGuardianTest, AMissingProgramCannotBeStarted)
{
    ScreenGuardian guardian;
    EXPECT_FALSE(guardian.start((m_dir / "no-such-guardian").string()));
    EXPECT_FALSE(guardian.running());
    EXPECT_FALSE(guardian.waitReady(100));
    guardian.set();
    guardian.released();
}

} // namespace
