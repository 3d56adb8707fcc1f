#include "platform/real_clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

struct Expected {
    int year, month, day, hour, minute, second, millisecond;
};

void expectTime(const LocalTime& t, const Expected& e) {
    EXPECT_EQ(t.year, e.year);
    EXPECT_EQ(t.month, e.month);
    EXPECT_EQ(t.day, e.day);
    EXPECT_EQ(t.hour, e.hour);
    EXPECT_EQ(t.minute, e.minute);
    EXPECT_EQ(t.second, e.second);
    EXPECT_EQ(t.millisecond, e.millisecond);
}

// A moment of the driver's log is a moment of the machine's zone, the
// milliseconds kept, also before 1970 and across a change of the clocks.
TEST(RealClock, AMomentSince1970IsTheLocalTimeOfTheMachinesZone) {
    testing::ScratchDirectory folder;
    folder.setEnvironment("TZ", "UTC");
    tzset();
    RealClock clock;
    expectTime(clock.localTimeAt(1798848000123), {2027, 1, 2, 0, 0, 0, 123});
    expectTime(clock.localTimeAt(-1500), {1969, 12, 31, 23, 59, 58, 500});
    // A zone as POSIX spells it, which needs no zone files.
    folder.setEnvironment("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    expectTime(clock.localTimeAt(1798848000123), {2027, 1, 2, 1, 0, 0, 123});
    expectTime(clock.localTimeAt(1782864000000), {2026, 7, 1, 2, 0, 0, 0});  // summer time
    folder.setEnvironment("TZ", std::nullopt);
    tzset();
}

}  // namespace
}  // namespace platform
