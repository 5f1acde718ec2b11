#include "platform/gfx/SharedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using platform::SharedMemory;

// What a display server does with the descriptor it is sent: it maps it,
// trusting its size, and reads what the client wrote.
TEST(SharedMemory, IsZeroedSharedThroughItsDescriptorAndSealedAgainstResizing)
{
    std::string why;
    std::unique_ptr<SharedMemory> memory = SharedMemory::make("test", 8192, &why);
    ASSERT_TRUE(memory) << why;
    ASSERT_EQ(memory->size(), 8192u);
    ASSERT_GE(memory->descriptor(), 0);
    EXPECT_EQ(memory->data()[0], 0);
    EXPECT_EQ(memory->data()[8191], 0);

    memory->data()[4096] = 0x5A;
    unsigned char seen = 0;
    ASSERT_EQ(::pread(memory->descriptor(), &seen, 1, 4096), 1);
    EXPECT_EQ(seen, 0x5A);

    const int seals = ::fcntl(memory->descriptor(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    EXPECT_EQ(seals & F_SEAL_WRITE, 0) << "the frames must stay writable";
    errno = 0;
    EXPECT_NE(::ftruncate(memory->descriptor(), 4096), 0);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::ftruncate(memory->descriptor(), 16384), 0);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::fcntl(memory->descriptor(), F_ADD_SEALS, F_SEAL_WRITE), 0);

    // The descriptor may go once the server has its own; the mapping stays.
    memory->closeDescriptor();
    EXPECT_EQ(memory->descriptor(), -1);
    memory->data()[8191] = 1;
    EXPECT_EQ(memory->data()[4096], 0x5A);
}

TEST(SharedMemory, NoneOfSizeZeroAndWhySaysWhichCall)
{
    std::string why = "unchanged";
    EXPECT_FALSE(SharedMemory::make("test", 0, &why));
    EXPECT_EQ(why.rfind("memfd_create: ", 0), 0u) << why;
    EXPECT_FALSE(SharedMemory::make("test", 0, nullptr));
}

} // namespace
