#pragma once
// The PCBoard caller log: 64-byte records, each a line of 62 characters
// and CR LF, in the file named by callerLogPath followed by the node number
// (callerLogPath alone on a board without nodes). Every node of the board may
// append to it at the same moment.
#include <string>

#include "dropfiles/session_names.h"

namespace dropfiles {

// The log's name for the caller's node.
std::string callerLogName(const Session& session);
// Appends one line (padded with blanks or cut to 62 characters) after the
// log's last whole record.
void appendCallerLogLine(Door& door, const std::string& line);
// Appends the four lines that record the caller's logoff from the door, in
// one go, so that no other node's lines come between them.
void logCallerOff(Door& door);

}  // namespace dropfiles
