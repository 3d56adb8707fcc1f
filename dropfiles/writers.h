#pragma once
// The drop-file writers, one for each kind that is written back. Text files
// are rewritten whole under the name they have on disk, beside the old file
// and renamed over it; PCBoard records replace only their own bytes.
#include "dropfiles/session_names.h"

namespace dropfiles {

// The caller's user record, then PCBOARD.SYS: handed back to the BBS, or,
// for a caller logged off, the logoff record and the caller log.
void writePcboardSys(Door& door);
// The user record, PCBOARD.SYS (and the caller log for a remote logoff),
// then USERS.SYS.
void writeUsersSys(Door& door);
void writeDoorSys(Door& door);
// All 36 lines.
void writeCallinfo(Door& door);
// 12 lines, and the 13th while it is not empty.
void writeDorinfo(Door& door);
void writeSfdoors(Door& door);
// USERINFO.DAT alone (19 lines); the DOOR.SYS beside it is left as it was.
void writeUserinfo(Door& door);
void writeTribbs(Door& door);

}  // namespace dropfiles
