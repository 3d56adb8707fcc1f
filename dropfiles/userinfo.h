#pragma once
// USERINFO.DAT (drop-file kind 8): the caller's values of a BBS that writes
// it beside a DOOR.SYS. The DOOR.SYS is read first for the port, the node and
// the rest; USERINFO.DAT then replaces the fields both carry. Only
// USERINFO.DAT is written back.
#include "vantry/door.h"

namespace vantry {

// Reads the DOOR.SYS in the directory of dropFilePath (which names the
// USERINFO.DAT), then the USERINFO.DAT itself; dropFileKind ends as 8.
void readUserinfoWithDoorSys(Door& door);

// Reads the USERINFO.DAT at dropFilePath over what DOOR.SYS gave.
void readUserinfo(Door& door);
// Rewrites the USERINFO.DAT at dropFilePath, 19 lines.
void writeUserinfo(Door& door);

}  // namespace vantry
