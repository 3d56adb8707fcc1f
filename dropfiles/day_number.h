#pragma once
// PCBoard's day numbers: days since 31 December 1899 (1 January 1900 is 1).
#include <cstdint>
#include <string>

#include "dropfiles/session_names.h"

namespace dropfiles {

// Every fourth year is a leap year; a month outside 1 to 12 adds no days.
int32_t dayNumber(int32_t year, int32_t month, int32_t day);
// Today, from the door's clock.
int32_t dayNumberToday(Door& door);
// A PCBoard YYMMDD date: years 80 to 99 are 19YY, 00 to 79 are 20YY; empty
// or all-zero digits give 0.
int32_t dayNumberOfYymmdd(const std::string& yymmdd);

}  // namespace dropfiles
