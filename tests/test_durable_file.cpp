#include "platform/ini/DurableFile.h"

#include "TempConfig.h"
#include "TestUser.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

std::size_t entriesIn(const std::filesystem::path& directory)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

// The rule is a new file renamed over the old one; only a directory that
// refuses new files, holding a file its user may write, has the file
// rewritten where it is. Run as a user who is not root, whom the
// permission bits bind.
TEST(RewriteFile, RewritesInPlaceOnlyWhereNoNewFileMayGoBesideIt)
{
    static const struct {
        const char* name;
        mode_t directoryMode;
        int fileMode; // -1: no file
        bool written;
        bool inPlace; // the same inode afterwards
    } cases[] = {
        { "writable directory", 0755, 0644, true, false },
        { "writable directory, no file", 0755, -1, true, false },
        { "read-only directory", 0555, 0644, true, true },
        { "read-only directory, read-only file", 0555, 0444, false, false },
        { "read-only directory, no file", 0555, -1, false, false },
    };
    const std::string old = "[Config]\nSpeed=12\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const bool existed = c.fileMode >= 0;
        ino_t inode = 0;
        if (existed) {
            config.write(old);
            ::chmod(config.file().c_str(), static_cast<mode_t>(c.fileMode));
            struct stat status {};
            ::stat(config.file().c_str(), &status);
            inode = status.st_ino;
        }
        ASSERT_TRUE(testuser::giveDirectory(config.root(), c.directoryMode));

        int result = testuser::run([&] {
            return platform::rewriteFile(config.file(), [](std::string_view before) { return std::string(before) + "Tail=1\n"; }) ? 0 : 1;
        });

        ASSERT_NE(result, testuser::CouldNotBecome) << "could not become a user who is not root";
        EXPECT_EQ(result, c.written ? 0 : 1);
        EXPECT_EQ(entriesIn(config.root()), existed || c.written ? 1u : 0u) << "a file was left beside it";
        if (!existed && !c.written)
            continue;
        EXPECT_EQ(config.read(), c.written ? (existed ? old : "") + "Tail=1\n" : old);
        struct stat status {};
        ASSERT_EQ(::stat(config.file().c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, testuser::uid());
        if (existed) {
            EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.fileMode));
            EXPECT_EQ(status.st_ino == inode, c.inPlace || !c.written) << "replaced where it should have been rewritten, or the reverse";
        }
    }
}

using State = platform::FileText::State;

constexpr std::size_t MiB = 1 << 20;

TEST(ReadFile, ReadsAFileOfUpTo1MiBWholeAndFindsALargerOneTooLarge)
{
    static const struct {
        const char* name;
        std::size_t size;
        off_t sparseSize; // 0: not sparse
        State state;
    } cases[] = {
        { "1 MiB", MiB, 0, State::Read },
        { "1 MiB and a byte", MiB + 1, 0, State::TooLarge },
        { "1 GB, sparse", 64, off_t { 1 } << 30, State::TooLarge },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const std::string text(c.size, 'x');
        if (c.sparseSize)
            ASSERT_TRUE(makeSparseFile(config.file(), text, c.sparseSize));
        else
            config.write(text);
        platform::FileText file = platform::readFile(config.file());
        EXPECT_EQ(file.state, c.state);
        EXPECT_TRUE(file.text == (c.state == State::Read ? text : "")) << "the text read is " << file.text.size() << " bytes long";
    }
}

// A file of /proc says it holds nothing, yet it reads on: the bound is on
// what is read, not on what the file says.
TEST(ReadFile, AFileThatSaysItIsEmptyButHoldsMoreIsTooLarge)
{
    const std::filesystem::path file = "/proc/kallsyms";
    std::ifstream in(file, std::ios::binary);
    std::size_t holds = 0;
    for (char buffer[65536]; in.read(buffer, sizeof buffer) || in.gcount() > 0;)
        holds += static_cast<std::size_t>(in.gcount());
    std::error_code error;
    if (std::filesystem::file_size(file, error) != 0 || holds <= 2 * MiB)
        GTEST_SKIP() << file << " does not say 0 bytes while holding more than 2 MiB here";
    EXPECT_EQ(platform::readFile(file).state, State::TooLarge);
}

// However large the file, finding it too large takes about the bound's
// worth of memory: a child with 64 MiB to spare gets its answer rather than
// running out.
TEST(ReadFile, AFileOf1GBIsFoundTooLargeWithoutBeingReadWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a limit on the address space";
#endif
    TempConfig config;
    ASSERT_TRUE(makeSparseFile(config.file(), "[Config]\nSpeed=12\n", off_t { 1 } << 30));
    pid_t pid = ::fork();
    if (pid == 0) {
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t used = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0)
                used = std::stoull(line.substr(7)) * 1024;
        }
        rlimit limit { used + 64 * MiB, used + 64 * MiB };
        if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        try {
            ::_exit(platform::readFile(config.file()).state == State::TooLarge ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not found too large, 2: out of memory, 3: no limit could be set";
}

} // namespace
