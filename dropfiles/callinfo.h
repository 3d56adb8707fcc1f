#pragma once
// CALLINFO.BBS (drop-file kind 4): up to 36 lines, the connect rate as a
// one-digit code. The whole file is written back, 36 lines in the same order.
#include "vantry/door.h"

namespace vantry {

// Reads the CALLINFO.BBS at dropFilePath; dropFileKind becomes 4.
void readCallinfo(Door& door);
// Rewrites the CALLINFO.BBS at dropFilePath, under the name it has on disk,
// with all 36 lines.
void writeCallinfo(Door& door);

}  // namespace vantry
