#pragma once
// The drop-file writers.
#include "vantry/door.h"

namespace vantry {

void writeDoorSys(Door& door);

}  // namespace vantry
