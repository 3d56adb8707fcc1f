#pragma once
// Every orderly way out, and the reaction to a dropped line.
#include <string>

#include "session/session.h"

namespace vantry {

// "Y": thank-you lines; "G": log off (minutes used, thanks, hang-up, exit 62
// or 1); anything else: a quiet return to the BBS. Never returns.
[[noreturn]] void endSession(Door& door, std::string endCode);
[[noreturn]] void carrierLost(Door& door);
// A check point between two steps: delivers a raised carrier-loss event.
void checkpoint(Door& door);

}  // namespace vantry
