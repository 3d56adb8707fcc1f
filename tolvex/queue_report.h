#pragma once
// "tolvex --queue CONFIGURATION-FILE": the outbound files waiting, node by
// node, for the accounts in "tolvex.dat", each file on a line of its own;
// every other file of the outbound folder, with the node its name is for;
// whether the node list is there. From the session log, each node's last
// call and last collection and the files sent that could not be deleted; a
// node whose oldest file waited longer than a week is marked late. Ages in
// days, hours and minutes. One line per item, fields in a fixed order, for
// people and scripts alike. Nothing is changed.
#include <ostream>
#include <string>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace tolvex {

// `commandLine` as a session would get it; 0 when the report could be made,
// 1 when the configuration or the account file could not be read.
int listQueue(platform::DriverFileSystem& files, const platform::Environment& environment,
              const std::string& commandLine, std::ostream& out);

}  // namespace tolvex
