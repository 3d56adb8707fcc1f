#pragma once
// PCBOARD.DAT, the PCBoard configuration file: it names the user file and
// the caller log, and says whether the sysop's flag is on.
#include "dropfiles/session_names.h"

namespace dropfiles {

// pcbDatPath from the environment variable PCBDAT, else the PCBOARD.DAT
// beside the drop file; reads usersFilePath (line 29), callerLogPath
// (line 30) and the sysop-flag switch (line 78). A file of fewer than 119
// lines is error 62.
void locatePcbDat(Door& door);

}  // namespace dropfiles
