// The clock seam.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace korvina::platform {
namespace {

TEST(Clock, TheSeamReplacesTheRealClock) {
    // 2001-06-15 12:30:45.678 UTC, a Friday.
    SetClockForTesting([] { return timespec{992608245, 678999999}; });
    // The nanoseconds are cut, not rounded: 678999999 gives 678 ms, not 679. Weekdays count from
    // Sunday as 0, so Friday is 5.
    const SystemTime t = GetSystemTime();
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.dayOfWeek, 5);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 45);
    EXPECT_EQ(t.milliseconds, 678);
    EXPECT_EQ(SecondsSince1970(), 992608245);

    // An empty function brings back the real clock. The two readings below may straddle a second,
    // hence the tolerance.
    SetClockForTesting({});
    const int64_t now = static_cast<int64_t>(time(nullptr));
    EXPECT_NEAR(static_cast<double>(SecondsSince1970()), static_cast<double>(now), 2.0);
    EXPECT_GE(GetSystemTime().year, 2024);
}

}  // namespace
}  // namespace korvina::platform
