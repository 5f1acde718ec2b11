// The settings file under faults: a full file system, a write cut off
// part-way, writers racing each other, and files that are not what they
// should be.
#include "settings/Settings.h"

#include "TempConfig.h"
#include "TestUser.h"
#include "platform/app/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

std::size_t entriesIn(const std::filesystem::path& directory)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

TEST(SettingsFaults, AFullFileSystemRefusesTheWriteAndKeepsTheOldFile)
{
    TempConfig config;
    const std::filesystem::path mountPoint = config.root() / "small";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); needs root outside a restricted container";
    ::setenv("XDG_CONFIG_HOME", mountPoint.c_str(), 1);
    const std::string before = "[Config]\nSpeed=5\n; " + std::string(8000, 'x') + "\n";
    std::ofstream(mountPoint / "GALVENTRIS.INI", std::ios::binary) << before;
    {
        // Fill what is left, so the new copy of the file cannot be written.
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) { }
    }
    try {
        settings::WriteSpeed(7);
        ADD_FAILURE() << "the write into a full file system was not refused";
    } catch (const platform::Exception& error) {
        EXPECT_STREQ(error.what(), "Unable to write to GALVENTRIS.INI");
    }
    std::ifstream in(mountPoint / "GALVENTRIS.INI", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_EQ(entriesIn(mountPoint), 2u) << "a temporary file was left behind";
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

// The two ways of writing: a new file renamed over the old one, and, in a
// directory its user may not write, the file rewritten in place. Both are
// tried as a user who is not root, whom the directory's mode binds.
const struct {
    const char* name;
    mode_t directoryMode;
} writePaths[] = {
    { "atomic replace", 0755 },
    { "in place", 0555 },
};

// Cut off part-way, here by a limit on the file's size, the write reports
// its failure, and the file holds its old text: the atomic replace never
// touched it, the rewrite in place put it back.
TEST(SettingsFaults, AWriteCutOffPartWayReportsItAndKeepsTheOldText)
{
    const std::string before = "[Config]\nSpeed=5\n";
    // The new text is 27 bytes; the limit lets the old 17 through, not it.
    constexpr rlim_t sizeLimit = 20;
    for (const auto& path : writePaths) {
        SCOPED_TRACE(path.name);
        TempConfig config;
        config.write(before);
        ASSERT_TRUE(testuser::giveDirectory(config.root(), path.directoryMode));
        int result = testuser::run([] {
            // Past the limit a write fails with EFBIG, once this signal,
            // which would end the process, is ignored.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit { sizeLimit, sizeLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            try {
                settings::WriteSpeed(-2147483647 - 1);
            } catch (const platform::Exception& error) {
                return std::string(error.what()) == "Unable to write to GALVENTRIS.INI" ? 0 : 2;
            }
            return 1;
        });
        ASSERT_NE(result, testuser::CouldNotBecome) << "could not become a user who is not root";
        EXPECT_EQ(result, 0) << "1: the write was not refused, 2: with another message, 3: no size limit";
        EXPECT_EQ(config.read(), before);
        EXPECT_EQ(entriesIn(config.root()), 1u) << "a temporary file was left behind";
    }
}

// Values of different lengths, so that two rewrites in place that mixed
// would leave the tail of the longer text behind the shorter; and the other
// section must outlive a writer that read what another had just cut short.
TEST(SettingsFaults, RacingWritersLeaveAValidFileWithOneOfTheirValues)
{
    const std::string other = "[Other]\nKeep=1\n[Config]\nSpeed=";
    for (const auto& path : writePaths) {
        SCOPED_TRACE(path.name);
        TempConfig config;
        config.write(other + "3\n");
        ASSERT_TRUE(testuser::giveDirectory(config.root(), path.directoryMode));
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            std::vector<pid_t> writers;
            for (int value : { 7, 1000000 }) {
                pid_t pid = ::fork();
                if (pid == 0) {
                    if (!testuser::become())
                        ::_exit(testuser::CouldNotBecome);
                    try {
                        settings::WriteSpeed(value);
                    } catch (...) {
                        ::_exit(1);
                    }
                    ::_exit(0);
                }
                writers.push_back(pid);
            }
            for (pid_t pid : writers) {
                int status = 0;
                ::waitpid(pid, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            }
            const std::string after = config.read();
            EXPECT_TRUE(after == other + "7\n" || after == other + "1000000\n") << after;
            EXPECT_EQ(entriesIn(config.root()), 1u) << "a temporary file was left behind";
        }
    }
}

TEST(SettingsFaults, FilesThatAreNotSettingsReadAsTheDefaultQuickly)
{
    static const struct {
        const char* name;
        void (*make)(const std::filesystem::path& file);
    } cases[] = {
        { "a directory", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); } },
        { "a dangling link", [](const std::filesystem::path& file) { std::filesystem::create_symlink(file.parent_path() / "nowhere", file); } },
        { "binary data", [](const std::filesystem::path& file) {
             std::string data;
             for (int i = 0; i < 65536; ++i)
                 data += static_cast<char>((i * 7919) & 0xFF);
             std::ofstream(file, std::ios::binary) << data;
         } },
        { "10 MB of text", [](const std::filesystem::path& file) {
             std::ofstream out(file, std::ios::binary);
             out << "[Config]\n";
             const std::string line = "Padding=" + std::string(92, 'p') + "\n";
             for (int i = 0; i < 100 * 1024; ++i)
                 out << line;
         } },
        // The speed at its start is not read either: the file is not read.
        { "1 GB, sparse", [](const std::filesystem::path& file) { ASSERT_TRUE(makeSparseFile(file, "[Config]\nSpeed=12\n", 1 << 30)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        c.make(config.file());
        EXPECT_EQ(settings::ReadSpeed(), 6);
    }
}

// No settings file written by hand comes near 1 MiB. A file of exactly
// that size is still read to its end; one byte more, and it is not read at
// all: the speed at its end, like any other value, reads as the default.
TEST(SettingsFaults, AFileOf1MiBIsReadToItsEndAndOneByteMoreIsNotRead)
{
    static const struct {
        const char* name;
        std::size_t size;
        std::int32_t speed;
    } cases[] = {
        { "1 MiB", 1 << 20, 9 },
        { "1 MiB and a byte", (1 << 20) + 1, 6 },
    };
    const std::string tail = "\n[Config]\nSpeed=9\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        config.write("; " + std::string(c.size - 2 - tail.size(), 'p') + tail);
        ASSERT_EQ(std::filesystem::file_size(config.file()), c.size);
        EXPECT_EQ(settings::ReadSpeed(), c.speed);
    }
}

// OK on a file too large to be settings is refused, as any write that
// cannot be done is, and the file stays exactly as it was: not cut short,
// not replaced, and, sparse as it is, not filled in on the disk.
TEST(SettingsFaults, AFileTooLargeToBeSettingsIsNotRewritten)
{
    for (const auto& path : writePaths) {
        SCOPED_TRACE(path.name);
        TempConfig config;
        ASSERT_TRUE(makeSparseFile(config.file(), "[Config]\nSpeed=12\n", 1 << 30));
        struct stat before {};
        ASSERT_EQ(::stat(config.file().c_str(), &before), 0);
        ASSERT_TRUE(testuser::giveDirectory(config.root(), path.directoryMode));
        int result = testuser::run([] {
            try {
                settings::WriteSpeed(7);
            } catch (const platform::Exception& error) {
                return std::string(error.what()) == "Unable to write to GALVENTRIS.INI" ? 0 : 2;
            }
            return 1;
        });
        ASSERT_NE(result, testuser::CouldNotBecome) << "could not become a user who is not root";
        EXPECT_EQ(result, 0) << "1: the write was not refused, 2: with another message";
        struct stat after {};
        ASSERT_EQ(::stat(config.file().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_blocks, before.st_blocks) << "the file's holes were filled in";
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the file was written";
        EXPECT_EQ(entriesIn(config.root()), 1u) << "a temporary file was left behind";
    }
}

} // namespace
