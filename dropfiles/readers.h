#pragma once
// The drop-file readers. Each reads dropFilePath into the session, sets
// dropFileKind and closes its files; a missing drop file ends in error 53.
#include "dropfiles/session_names.h"

namespace dropfiles {

// PCBOARD.SYS (kind 1): the 128-byte record, with PCBOARD.DAT and the
// caller's record in the PCBoard user file.
void readPcboardSys(Door& door);
// USERS.SYS (kind 2): the caller's record in a PCBoard door user file (258
// bytes below version 1500, 285 from it on), with the PCBOARD.SYS beside it,
// PCBOARD.DAT and the PCBoard user record.
void readUsersSys(Door& door);
// DOOR.SYS (kind 3): up to 52 lines.
void readDoorSys(Door& door);
// CALLINFO.BBS (kind 4): up to 36 lines, the connect rate as a digit code.
void readCallinfo(Door& door);
// DORINFOx.DEF (kind 6): 13 lines; the file name carries the node.
void readDorinfo(Door& door);
// SFDOORS.DAT (kind 7): up to 33 lines, TRUE/FALSE switches, the logon time
// in seconds.
void readSfdoors(Door& door);
// USERINFO.DAT (kind 8), read over what the DOOR.SYS beside it gave.
void readUserinfo(Door& door);
// The DOOR.SYS in the directory of dropFilePath (which names the
// USERINFO.DAT) first, then the USERINFO.DAT itself; the kind ends as 8.
void readUserinfoWithDoorSys(Door& door);
// GTUSER.BBS (kind 9): one line of blank-separated values; port and node
// come from the configuration file.
void readGtuser(Door& door);
// TRIBBS.SYS (kind 10): up to 18 lines, mostly used as the BBS wrote them.
void readTribbs(Door& door);
// DOOR32.SYS (kind 11): up to 11 lines; also where the caller's line is
// (dropfiles/door32_sys.h).
void readDoor32Sys(Door& door);

}  // namespace dropfiles
