#pragma once
// The time of day and the date as the framework shows and counts them.
#include <cstdint>
#include <string>

#include "vantry/door.h"

namespace vantry {

std::string timeOfDay(Door& door);  // "HH:MM:SS"
std::string todayDate(Door& door);  // "MM-DD-YYYY"
int16_t minuteOfDay(Door& door);    // hours x 60 + minutes
int32_t secondsSinceMidnight(Door& door);

}  // namespace vantry
