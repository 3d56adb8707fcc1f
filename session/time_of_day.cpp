/*
 * Takes wall-clock readings for the displayed time and date, and session-clock readings for
 * measured time, with one function giving the gap between the two.
 */
#include "session/time_of_day.h"

#include <cstdio>

#include "session/door.h"

namespace vantry {

std::string timeOfDay(Door& door) {
    const platform::LocalTime t = door.os.clock.now();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

std::string todayDate(Door& door) {
    const platform::LocalTime t = door.os.clock.now();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
    return text;
}

int16_t minuteOfDay(Door& door) {
    const platform::LocalTime t = door.os.clock.now();
    return int16_t(t.hour * 60 + t.minute);
}

int32_t secondsSinceMidnight(Door& door) { return int32_t(door.clock.millisecondsOfDay(door.os.clock) / 1000); }

// Takes its own clock reading, so a separate secondsSinceMidnight call may belong to a
// neighbouring second.
int32_t millisecondIntoSecond(Door& door) { return int32_t(door.clock.millisecondsOfDay(door.os.clock) % 1000); }

int64_t timeOfDayAheadOfSession(Door& door) {
    constexpr int64_t dayMs = 86'400'000;
    const platform::LocalTime t = door.os.clock.now();
    const int64_t wall = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    // The second remainder keeps the result non-negative: clocks set back one hour give
    // -3,600,000, returned as 82,800,000.
    return ((wall - door.clock.millisecondsOfDay(door.os.clock)) % dayMs + dayMs) % dayMs;
}

// Falls from 1439 to 0 at midnight; computeTimeLeft adds 1440 when it is below the start minute.
int16_t sessionMinute(Door& door) { return int16_t(secondsSinceMidnight(door) / 60); }

}  // namespace vantry
