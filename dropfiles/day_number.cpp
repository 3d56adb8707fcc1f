#include "dropfiles/day_number.h"

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr int32_t centuryPivot = 80;
constexpr int32_t daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

int32_t dayNumber(int32_t year, int32_t month, int32_t day) {
    // In hundredths of days: a year is 365.25 days, and a leap year's
    // January and February come a day earlier than the quarter days say.
    int32_t n = year * 36525;
    if (n % 100 == 0 && month < 3) --n;
    n = (n - 1900 * 36525) / 100;
    return n + day + (month >= 1 && month <= 12 ? daysBeforeMonth[month - 1] : 0);
}

int32_t dayNumberToday(Door& door) {
    const std::string date = todayDate(door);  // MM-DD-YYYY
    return dayNumber(numberToInt32(right(date, 4)), numberToInt32(mid(date, 1, 2)), numberToInt32(mid(date, 4, 2)));
}

int32_t dayNumberOfYymmdd(const std::string& yymmdd) {
    const int32_t yy = numberToInt32(mid(yymmdd, 1, 2));
    const int32_t month = numberToInt32(mid(yymmdd, 3, 2));
    const int32_t day = numberToInt32(mid(yymmdd, 5, 2));
    if (yy == 0 && month == 0 && day == 0) return 0;
    // Two digits cannot say the century: PCBoard's own dates run from 1980.
    return dayNumber(yy < centuryPivot ? 2000 + yy : 1900 + yy, month, day);
}

}  // namespace dropfiles
