#pragma once
// The drop-file readers.
#include "vantry/door.h"

namespace vantry {

void readDoorSys(Door& door);

}  // namespace vantry
