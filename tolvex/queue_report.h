#pragma once
// "tolvex --queue CONFIGURATION-FILE": the outbound files waiting, node by
// node, for the accounts in "tolvex.dat"; the outbound files no account's
// node claims; whether the node list is there. With the session log, each
// node's last collection. One line per item, fields in a fixed order, for
// people and scripts alike. Nothing is changed.
#include <ostream>
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace tolvex {

// `commandLine` as a session would get it; 0 when the report could be made,
// 1 when the configuration or the account file could not be read.
int listQueue(platform::FileSystem& files, const platform::Environment& environment, const std::string& commandLine,
              std::ostream& out);

}  // namespace tolvex
