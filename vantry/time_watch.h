#pragma once
// The caller's remaining minutes and the keyboard inactivity watch.
#include <cstdint>

#include "vantry/door.h"

namespace vantry {

void computeTimeLeft(Door& door);
// May end the session (inactivity, expired time, a lost line after the
// port re-open).
void checkTimeLimits(Door& door, int32_t& lastActivity);

}  // namespace vantry
