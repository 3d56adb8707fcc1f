#pragma once
// Every orderly way out, and the reaction to a dropped line.
#include "session/session.h"

namespace vantry {

// Writes the drop file back and ends the process the way `end` names.
[[noreturn]] void endSession(Door& door, SessionEnd end);
[[noreturn]] void carrierLost(Door& door);
// A check point between two steps: delivers a raised carrier-loss event.
void checkpoint(Door& door);

}  // namespace vantry
