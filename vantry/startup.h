#pragma once
#include "vantry/door.h"

namespace vantry {

// Turns the bare process into a ready session from door.commandLine; ends the
// process itself on every failure.
void startUp(Door& door);

}  // namespace vantry
