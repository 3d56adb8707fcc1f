/*
 * Reads the platform's local clock afresh on each call and returns it as zero-padded text or as a
 * count since midnight.
 */
#include "vantry/time_of_day.h"

#include <cstdio>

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

// The highest result is 23 x 60 + 59 = 1439, so the narrowing to int16_t loses nothing.
int16_t minuteOfDay(Door& door) {
    const platform::LocalTime t = door.os.clock.now();
    return int16_t(t.hour * 60 + t.minute);
}

int32_t secondsSinceMidnight(Door& door) {
    const platform::LocalTime t = door.os.clock.now();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace vantry
