#pragma once
#include "session/session.h"

namespace vantry {

// Asks the caller's terminal for its cursor position to learn whether it
// takes ANSI; sets ansiActive to -1 on a whole cursor report, never to 0.
// It ends after its two waits, whatever the caller sends.
void detectTerminal(Door& door);

}  // namespace vantry
