#pragma once
// The watch on the caller's time limit and keyboard inactivity.
#include <cstdint>

#include "session/session.h"

namespace vantry {

// May end the session (inactivity, expired time, a lost line after the
// port re-open). Returns the last key's second that the idle spell was
// measured from: lastActivity, or now when no key has set it yet.
[[nodiscard]] int32_t checkTimeLimits(Door& door, int32_t lastActivity);

}  // namespace vantry
