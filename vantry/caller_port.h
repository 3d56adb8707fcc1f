#pragma once
// Opening the caller's port the one way start-up and the idle re-open both
// do it, and the end of a session whose FOSSIL driver did not answer.
#include <cstdint>

#include "vantry/door.h"

namespace vantry {

inline constexpr int16_t fossilPresent = 6484;  // the FOSSIL driver's answer, hex 1954

// Through the FOSSIL driver when fossilMode is 1 (fossilStatus gets its
// answer), else directly with irqNumber; speed 0 keeps the BBS's settings.
void openCallerPort(Door& door);
bool fossilMissing(const Session& s);
// "Fossil driver not initialized!" on both sides, 5 seconds, then "Y".
[[noreturn]] void endForMissingFossil(Door& door);

}  // namespace vantry
