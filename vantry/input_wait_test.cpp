#include "vantry/input_wait.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

TEST(SecondsSinceTest, CountsAcrossMidnight) {
    EXPECT_EQ(secondsSince(100, 160), 60);
    EXPECT_EQ(secondsSince(86390, 5), 15);
    EXPECT_EQ(secondsSince(500, 500), 0);
}

struct WaitCase {
    const char* name;
    InputClock clock;
    int64_t milliseconds;
};

class NextEventTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(NextEventTest, WakesOnTheFirstSecondThatCanChangeAnOutcome) {
    EXPECT_EQ(millisecondsToNextEvent(GetParam().clock), GetParam().milliseconds);
}

// Fields: second, millisecond, startSecond, timeoutSeconds, lastActivity,
// inactivityTimeout, remote.
INSTANTIATE_TEST_SUITE_P(
    InputWait, NextEventTest,
    ::testing::Values(
        // Only the refresh ahead: the next multiple of 30, reached to the millisecond.
        WaitCase{"Refresh", {36005, 250, 36005, 0, 36005, 240, false}, 24750},
        WaitCase{"RefreshAfterOneJustDone", {36030, 0, 36005, 0, 36005, 240, false}, 30000},
        // A 3-second time-out fires once 4 seconds have passed.
        WaitCase{"TimeOut", {36005, 500, 36005, 3, 36005, 240, false}, 3500},
        WaitCase{"TimeOutAcrossMidnight", {2, 0, 86390, 15, 86390, 240, false}, 4000},
        WaitCase{"TimeOutAlreadyDueIsNotAWake", {36010, 0, 36005, 3, 36005, 240, false}, 20000},
        // 240 seconds of allowed silence end on the 241st.
        WaitCase{"Inactivity", {36020, 0, 36020, 0, 35780, 240, false}, 1000},
        WaitCase{"InactivityAcrossMidnight", {10, 0, 86360, 0, 86360, 60, false}, 11000},
        // The port re-open windows start at 50 and 110 idle seconds.
        WaitCase{"FirstReopenWindow", {36070, 0, 36030, 0, 36030, 240, true}, 10000},
        WaitCase{"InsideAReopenWindow", {36052, 0, 36001, 0, 36000, 240, true}, 0},
        WaitCase{"SecondReopenWindow", {36100, 0, 36000, 0, 36000, 240, true}, 10000},
        WaitCase{"NoWindowLocally", {36052, 0, 36001, 0, 36000, 240, false}, 8000}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantry
