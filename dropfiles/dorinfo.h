#pragma once
// DORINFOx.DEF (drop-file kind 6): thirteen lines whose file name carries the
// node, DORINFO1.DEF for node 1. The same file is written back at the end.
#include "vantry/door.h"

namespace vantry {

// Reads the DORINFOx.DEF at dropFilePath; dropFileKind becomes 6.
void readDorinfo(Door& door);
// Rewrites the DORINFOx.DEF at dropFilePath, under the name it has on disk:
// 12 lines, and the 13th while it is not empty.
void writeDorinfo(Door& door);

}  // namespace vantry
