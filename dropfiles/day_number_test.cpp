/*
 * Compares dayNumber with the C++ library's calendar, then checks the two functions that feed it,
 * one from a YYMMDD text and one from the door's clock.
 */
#include "dropfiles/day_number.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/fake/fake_platform.h"
#include "session/door.h"

namespace dropfiles {
namespace {

TEST(DayNumber, CountsTheDaysSinceTheLastDayOf1899) {
    EXPECT_EQ(dayNumber(1900, 1, 1), 1);
    EXPECT_EQ(dayNumber(1900, 3, 1), 60);
    EXPECT_EQ(dayNumber(1996, 2, 29), dayNumber(1996, 3, 1) - 1);
    EXPECT_EQ(dayNumber(1996, 0, 5), dayNumber(1996, 1, 5));  // no such month adds nothing

    using namespace std::chrono;
    const sys_days origin = year{1899} / December / 31;
    // The range ends with 2099 because dayNumber treats 2100 as a leap year and the Gregorian
    // calendar does not, so the counts part in March 2100.
    for (sys_days d = year{1901} / January / 1; d <= sys_days{year{2099} / December / 31}; d += days{1}) {
        const year_month_day ymd{d};
        const int32_t expected = int32_t((d - origin).count());
        ASSERT_EQ(dayNumber(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))), expected)
            << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
    }
}

TEST(DayNumber, PcboardYearsFrom80AreOfThe1900sTheRestOfThe2000sAndEmptyDatesAreZero) {
    struct Case {
        const char* yymmdd;
        int32_t expected;
    };
    // 27 is below 80, so 270630 is 30 June 2027: 46386 days for 127 years, 151 for January to May
    // and 30 make 46567.
    for (const Case& c : {Case{"951231", dayNumber(1995, 12, 31)}, Case{"800101", dayNumber(1980, 1, 1)},
                          Case{"000115", dayNumber(2000, 1, 15)}, Case{"270630", 46567},
                          Case{"791231", dayNumber(2079, 12, 31)}, Case{"000000", 0}, Case{"", 0},
                          Case{"      ", 0}}) {
        EXPECT_EQ(dayNumberOfYymmdd(c.yymmdd), c.expected) << '"' << c.yymmdd << '"';
    }
}

TEST(DayNumber, TodayComesFromTheDoorsClock) {
    platform::FakePlatformOnRealFiles fake;
    Door door(fake.services);
    fake.clock.set({1994, 3, 12, 20, 44, 0, 0});
    // 94 years give 34333, January and February 59, and the day 12.
    EXPECT_EQ(dayNumberToday(door), 34404);  // as a PCBoard 15.2 node wrote it that evening
}

}  // namespace
}  // namespace dropfiles
