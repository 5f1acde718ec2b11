#include "platform/ini/DurableFile.h"

#include "TempConfig.h"
#include "TestUser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

} // namespace
