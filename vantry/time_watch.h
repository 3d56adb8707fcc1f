#pragma once
// The watch on the caller's time limit and keyboard inactivity.
#include <cstdint>

#include "session/session.h"

namespace vantry {

// May end the session (inactivity, expired time, a lost line after the
// port re-open).
void checkTimeLimits(Door& door, int32_t& lastActivity);

}  // namespace vantry
