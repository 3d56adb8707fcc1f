#pragma once
// PCBOARD.SYS (drop-file kind 1): the 128-byte record a PCBoard node leaves
// for the door, read together with PCBOARD.DAT and the caller's record in the
// PCBoard user file. The record's pieces also serve USERS.SYS, which takes
// the connection from the PCBOARD.SYS beside it.
#include <cstdint>
#include <string>

#include "dropfiles/session_names.h"

namespace dropfiles {


// Which PCBOARD.SYS fields a format takes: all of them for the drop file
// itself, all but the password, the minutes used, the language and the full
// name when USERS.SYS supplies those.
enum class PcbSysFields { all, connection };

// Reads record 1 of the PCBOARD.SYS at `path` into pcbSysRecord and takes
// its fields. With an empty connect-rate field the door ends at once,
// silently.
void readPcbSysRecord(Door& door, const std::string& path, PcbSysFields fields);
// Record 1 as it goes back when the caller returns to the BBS: only the
// fields the door may have changed are replaced (the language only for
// `all`).
void writePcbSysReturn(Door& door, const std::string& path, PcbSysFields fields);
// Record 1 that logs the caller off: the four switches and the sysop flag,
// every other byte of the record blank.
void writePcbSysLogoff(Door& door, const std::string& path);

// The node the BBS runs the caller on, from the kept record: its node byte,
// a blank standing for a board without nodes (0).
int16_t pcbSysNode(const Session& session);

}  // namespace dropfiles
