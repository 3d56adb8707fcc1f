#pragma once
// USERS.SYS (drop-file kind 2): the caller's record in a PCBoard door user
// file, read together with the PCBOARD.SYS beside it, PCBOARD.DAT and the
// caller's record in the PCBoard user file. Records are 258 bytes below
// version 1500 and 285 bytes (with the alias) from version 1500 on.
#include "vantry/door.h"

namespace vantry {

// Reads PCBOARD.SYS, PCBOARD.DAT, the user record and USERS.SYS;
// dropFileKind becomes 2.
void readUsersSys(Door& door);
// Writes the caller's user record, PCBOARD.SYS (the logoff record and, for a
// remote caller, the caller log when the caller is logged off), then
// USERS.SYS.
void writeUsersSys(Door& door);

}  // namespace vantry
