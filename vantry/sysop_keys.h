#pragma once
// The sysop's hot keys, dispatched by the input engine on lastKeyCode.
#include "vantry/door.h"

namespace vantry {

void dispatchSysopKey(Door& door);

}  // namespace vantry
