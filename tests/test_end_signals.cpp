// The end signals' descriptor, in a process of its own since the signal
// mask and dispositions are the whole process's.

#include "platform/app/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace {

bool readable(int descriptor)
{
    pollfd watched { descriptor, POLLIN, 0 };
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN);
}

TEST(EndSignalDescriptor, ReportsEachHeldEndSignalOnceAndLeavesIgnoredOnesIgnored)
{
    // As when started by nohup: a hang-up is to be ignored.
    std::signal(SIGHUP, SIG_IGN);
    platform::holdEndSignals();
    const int descriptor = platform::endSignalDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(platform::endSignalDescriptor(), descriptor);
    EXPECT_FALSE(readable(descriptor));

    ::raise(SIGHUP);
    EXPECT_FALSE(readable(descriptor));
    EXPECT_FALSE(platform::takeEndSignal());

    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        ::raise(signal);
        EXPECT_TRUE(readable(descriptor));
        EXPECT_TRUE(platform::takeEndSignal());
        EXPECT_FALSE(readable(descriptor));
        EXPECT_FALSE(platform::takeEndSignal());
    }
}

} // namespace
