#pragma once
// The caller's 400-byte record in the PCBoard user file (usersFilePath,
// record userRecordNumber, the first record being 1). The user file is
// shared by every node of the board.
#include "dropfiles/session_names.h"

namespace dropfiles {

// Reads the caller's record into pcbUserRecord.
void readPcbUserRecord(Door& door);
// Takes every field the door uses (PCBOARD.SYS sessions).
void takeUserRecordFields(Session& session);
// Takes only the three dates (USERS.SYS sessions): last date on, last
// new-files scan and expiration.
void takeUserRecordDates(Session& session);

// Error 5 when the security level or the page length has no one-byte
// character; writers call it before they write anything.
void checkUserRecordValues(const Session& session);
// Puts the session's values into the caller's record as it is in the file
// now and writes it back, under a lock of the record.
void writePcbUserRecord(Door& door);

}  // namespace dropfiles
