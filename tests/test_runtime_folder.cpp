// The runtime folder is trusted only as far as the user alone can have
// filled it, its files are opened without ever waiting, and one saver a
// display holds the claim on it.
#include "platform/app/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh directory for the test, and XDG_RUNTIME_DIR as the test sets it.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills the Xs of the pattern in place, hence data() on a writable string, and
        // makes a unique directory of mode 0700; the variable's prior value is kept for TearDown.
        std::string pattern = (fs::temp_directory_path() / "vantaline-runtime-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
    }
    void TearDown() override
    {
        // Puts XDG_RUNTIME_DIR back as it was before SetUp, unset included, so tests do not pass
        // it on to each other.
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // A runtime directory of the user's own, mode 0700, in use.
    fs::path privateRuntime()
    {
        // Setting the variable as well makes runtimeFolder resolve under m_root for the rest of
        // the test.
        const fs::path runtime = m_root / "runtime";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        return runtime;
    }

    fs::path m_root;
    std::optional<std::string> m_old;
};

// Each row points XDG_RUNTIME_DIR somewhere unacceptable and expects an empty result with a reason
// holding the row's words. The mode is shown in octal, so the sticky, world-writable directory
// reads "mode 1777". chmod follows mkdir because mkdir's mode passes through the umask.
TEST_F(RuntimeFolderTest, TrustsOnlyAPrivateDirectoryOfTheUsersOwn)
{
    const fs::path runtime = privateRuntime();
    std::ofstream(m_root / "a-file") << "";
    ::mkdir((m_root / "open").c_str(), 0700);
    ::chmod((m_root / "open").c_str(), 01777);
    ::mkdir((m_root / "shared").c_str(), 0750);
    static const struct {
        const char* name;
        const char* value; // nullptr: unset; a leading '+': under the test's directory
        const char* why; // part of the reason given
    } cases[] = {
        { "unset", nullptr, "not set" },
        { "empty", "", "not set" },
        { "relative", "run/user", "not an absolute path" },
        { "a file", "+a-file", "not a directory" },
        { "missing", "+nowhere", "cannot be read" },
        { "open to all", "+open", "open to others (mode 1777)" },
        { "shared with the group", "+shared", "open to others (mode 0750)" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (!row.value)
            ::unsetenv("XDG_RUNTIME_DIR");
        else if (row.value[0] == '+')
            ::setenv("XDG_RUNTIME_DIR", (m_root / (row.value + 1)).c_str(), 1);
        else
            ::setenv("XDG_RUNTIME_DIR", row.value, 1);
        // None of the reason phrases is inside "unchanged", so a pass shows that runtimeFolder
        // wrote the reason.
        std::string why = "unchanged";
        EXPECT_EQ(platform::runtimeFolder(&why), "");
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
    }

    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string why;
    EXPECT_EQ(platform::runtimeFolder(&why), (runtime / "vantaline").string()) << why;
    // lstat looks at the entry itself, not at a link's target, and the 07777 mask keeps the
    // permission and special bits while dropping the file type.
    struct stat made {};
    ASSERT_EQ(::lstat((runtime / "vantaline").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u) << "the folder is made private";
}

// A link named vantaline that points to a private directory is refused as not a directory, so the
// link is not followed. An existing folder at 0755 is refused too, rather than made private.
TEST_F(RuntimeFolderTest, RefusesAFolderThatIsALinkOrOpenToOthers)
{
    const fs::path runtime = privateRuntime();
    ::mkdir((m_root / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(m_root / "elsewhere", runtime / "vantaline");
    std::string why;
    EXPECT_EQ(platform::runtimeFolder(&why), "");
    EXPECT_NE(why.find("not a directory"), std::string::npos) << why;

    fs::remove(runtime / "vantaline");
    ::mkdir((runtime / "vantaline").c_str(), 0700);
    ::chmod((runtime / "vantaline").c_str(), 0755);
    EXPECT_EQ(platform::runtimeFolder(&why), "");
    EXPECT_NE(why.find("open to others (mode 0755)"), std::string::npos) << why;
}

TEST_F(RuntimeFolderTest, ARuntimeDirectoryOfAnotherUsersIsRefused)
{
    // Only root may chown a directory to another uid, so the test is skipped for any other user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a directory to another user";
    const fs::path runtime = privateRuntime();
    ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_EQ(platform::runtimeFolder(&why), "");
    EXPECT_NE(why.find("not the user's own"), std::string::npos) << why;
}

// A FIFO in every access mode, a link and a directory all give -1. The file that does open comes
// back blocking and close-on-exec, so reads on it wait as usual and it does not pass into programs
// exec'd later.
TEST_F(RuntimeFolderTest, OpensOnlyRegularFilesOfTheUsersOwnAndNeverWaits)
{
    const fs::path folder = privateRuntime();
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(folder / "file") << "record";
    fs::create_symlink(folder / "file", folder / "link");
    ::mkdir((folder / "folder").c_str(), 0700);
    // A FIFO opened for reading would wait for a writer for ever; for
    // writing it would fail at once: both are refused at once.
    for (int flags : { O_RDONLY, O_WRONLY, O_RDWR }) {
        SCOPED_TRACE(flags);
        errno = 0;
        EXPECT_EQ(platform::openOwnFile(fifo, flags), -1);
    }
    EXPECT_EQ(platform::openOwnFile(folder / "link", O_RDONLY), -1) << "a link is not followed";
    EXPECT_EQ(platform::openOwnFile(folder / "folder", O_RDONLY), -1);
    // The errno checked is the one the directory's refusal left.
    EXPECT_EQ(errno, EINVAL);
    const int file = platform::openOwnFile(folder / "file", O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(::fcntl(file, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    ::close(file);
    // As root, the same file, once given to another uid, is refused.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((folder / "file").c_str(), 65534, 65534), 0);
        EXPECT_EQ(platform::openOwnFile(folder / "file", O_RDONLY), -1) << "another user's file";
    }
}

// A second claim on one display fails even inside the same process, while a different display is
// free. The lock file goes when its holder is destroyed, and an unusable runtime folder gives
// Unavailable with a reason.
TEST_F(RuntimeFolderTest, OneClaimADisplayUntilItsHolderLetsGo)
{
    privateRuntime();
    auto first = std::make_unique<platform::DisplayClaim>();
    ASSERT_EQ(first->take("x11._0_0"), platform::DisplayClaim::Outcome::Taken);
    EXPECT_GE(first->descriptor(), 0);
    {
        platform::DisplayClaim second;
        EXPECT_EQ(second.take("x11._0_0"), platform::DisplayClaim::Outcome::HeldByAnother);
        EXPECT_EQ(second.descriptor(), -1);
        platform::DisplayClaim other;
        EXPECT_EQ(other.take("x11._1_0"), platform::DisplayClaim::Outcome::Taken) << "another display is free";
    }
    const fs::path lock = platform::runtimeFolder() + "/display.x11._0_0.lock";
    first.reset();
    EXPECT_FALSE(fs::exists(lock)) << "the holder removes the file as it lets go";
    platform::DisplayClaim later;
    EXPECT_EQ(later.take("x11._0_0"), platform::DisplayClaim::Outcome::Taken);
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    std::string why;
    platform::DisplayClaim nowhere;
    EXPECT_EQ(nowhere.take("x11._2_0", &why), platform::DisplayClaim::Outcome::Unavailable);
    EXPECT_FALSE(why.empty());
}

// A saver that dies outright leaves its claim to the child it gave the
// descriptor (its guardian) until that child, too, is gone.
TEST_F(RuntimeFolderTest, AClaimOutlivesAKilledHolderInTheChildItGaveItTo)
{
    // The forked saver takes the claim, forks a guardian that inherits the descriptor and pauses,
    // sends the guardian's pid through the pipe and leaves by _exit. The test then finds the claim
    // held, kills the guardian and waits for the claim to come free.
    privateRuntime();
    int link[2];
    ASSERT_EQ(::pipe(link), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        platform::DisplayClaim claim;
        if (claim.take("x11._0_0") != platform::DisplayClaim::Outcome::Taken)
            ::_exit(1);
        const pid_t guardian = ::fork();
        if (guardian == 0) {
            ::pause();
            ::_exit(0);
        }
        [[maybe_unused]] auto wrote = ::write(link[1], &guardian, sizeof guardian);
        ::_exit(0); // no destructor: as a SIGKILL would leave it
    }
    ::close(link[1]);
    pid_t guardian = -1;
    // The read waits for the saver's write and must get the whole pid.
    ASSERT_EQ(::read(link[0], &guardian, sizeof guardian), static_cast<ssize_t>(sizeof guardian));
    ::close(link[0]);
    int status = 0;
    // A zero status means the saver took the claim; it exits with 1 otherwise.
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_EQ(status, 0);

    platform::DisplayClaim next;
    // The saver has exited, so only the guardian's copy of the descriptor keeps the lock.
    EXPECT_EQ(next.take("x11._0_0"), platform::DisplayClaim::Outcome::HeldByAnother);
    ::kill(guardian, SIGKILL);
    // The lock goes as the child's descriptors close at its exit.
    platform::DisplayClaim::Outcome outcome = platform::DisplayClaim::Outcome::HeldByAnother;
    // Up to 500 tries 10 ms apart, about five seconds, are allowed, since the guardian's
    // descriptors close as the kernel ends it, not by the time kill returns.
    for (int i = 0; i < 500 && outcome == platform::DisplayClaim::Outcome::HeldByAnother; ++i) {
        outcome = next.take("x11._0_0");
        if (outcome == platform::DisplayClaim::Outcome::HeldByAnother)
            ::usleep(10000);
    }
    EXPECT_EQ(outcome, platform::DisplayClaim::Outcome::Taken);
}

} // namespace
