#pragma once
// The time of day and the date as the framework shows and counts them.
#include <cstdint>
#include <string>

#include "session/session.h"

namespace vantry {

// The wall clock: what people see, and the drop file's own clock (the BBS
// logon it records).
std::string timeOfDay(Door& door);  // "HH:MM:SS"
std::string todayDate(Door& door);  // "MM-DD-YYYY"
int16_t minuteOfDay(Door& door);    // hours x 60 + minutes

// The session clock, for everything the door measures itself.
int32_t secondsSinceMidnight(Door& door);
int32_t millisecondIntoSecond(Door& door);
int16_t sessionMinute(Door& door);  // hours x 60 + minutes

// How far the wall clock's time of day stands ahead of the session clock, in
// milliseconds from 0 to a day: it moves only when the clocks change.
int64_t timeOfDayAheadOfSession(Door& door);

}  // namespace vantry
