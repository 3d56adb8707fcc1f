#pragma once
// TRIBBS.SYS (drop-file kind 10): up to 18 lines, one value each, mostly
// used exactly as the BBS wrote them, blanks included. It is rewritten whole
// at the session end.
#include "vantry/door.h"

namespace vantry {

void readTribbs(Door& door);
void writeTribbs(Door& door);

}  // namespace vantry
