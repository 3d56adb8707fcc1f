#pragma once
// SFDOORS.DAT (drop-file kind 7): up to 33 lines, one value each, with the
// logon time in seconds since midnight and TRUE/FALSE switches. It is
// rewritten whole at the session end.
#include "vantry/door.h"

namespace vantry {

void readSfdoors(Door& door);
void writeSfdoors(Door& door);

}  // namespace vantry
