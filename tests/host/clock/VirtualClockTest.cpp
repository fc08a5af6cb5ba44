/*
 * Tests VirtualClock, a clock set and advanced by hand that can be told to fail a read, and
 * Clock::install, which swaps the process's current clock and restores the monotonic one on null.
 */
#include "host/clock/VirtualClock.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(VirtualClock, SplitsMicrosecondsIntoSecondsAndMicroseconds) {
    VirtualClock clock;
    clock.set(3, 999'999);
    // 3 s 999999 µs plus 2 µs carries over into 4 s 1 µs.
    clock.advanceMicroseconds(2);
    TimeStamp stamp;
    ASSERT_TRUE(clock.now(stamp));
    EXPECT_EQ(stamp.seconds, 4);
    EXPECT_EQ(stamp.microseconds, 1);
}

TEST(VirtualClock, FailsOnceWhenAskedAndLeavesTheStampAlone) {
    VirtualClock clock;
    clock.failNextRead();
    TimeStamp stamp{7, 8};
    // A failed read leaves the stamp as it was, and only the next read fails.
    EXPECT_FALSE(clock.now(stamp));
    EXPECT_EQ(stamp.seconds, 7);
    EXPECT_EQ(stamp.microseconds, 8);
    EXPECT_TRUE(clock.now(stamp));
}

TEST(Clock, InstallReplacesAndNullRestoresTheMonotonicClock) {
    VirtualClock clock;
    Clock::install(&clock);
    EXPECT_EQ(&Clock::current(), &clock);
    Clock::install(nullptr);
    EXPECT_NE(&Clock::current(), &clock);
    TimeStamp first, second;
    ASSERT_TRUE(Clock::current().now(first));
    ASSERT_TRUE(Clock::current().now(second));
    // Both stamps are compared in microseconds: the monotonic clock may stand still, but never go
    // back.
    EXPECT_GE(second.seconds * 1'000'000 + second.microseconds,
              first.seconds * 1'000'000 + first.microseconds);
}

} // namespace
} // namespace host
