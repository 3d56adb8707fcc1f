#pragma once
#include "vantry/door.h"

namespace vantry {

// Asks the caller's terminal for its cursor position to learn whether it
// takes ANSI; sets ansiActive to -1 on an answer, never to 0.
void detectTerminal(Door& door);

}  // namespace vantry
