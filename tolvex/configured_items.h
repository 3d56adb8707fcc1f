#pragma once
// The door's own items of a configuration file, read as a session reads
// them but without a session: after the four lines every configuration
// has, and after GTUSER.BBS's port and node, the network id and the
// outbound folder. For the sysop's tools.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "tolvex/account_lookup.h"
#include "tolvex/exchange.h"

namespace tolvex {

// False when the file ends first; a Failure when it cannot be read.
bool readConfiguredItems(platform::FileSystem& files, const platform::Environment& environment,
                         const std::string& configPath, DoorSettings& settings);

// What a tool needs: the door's items of the configuration that the
// command line names first, and the accounts of "tolvex.dat". Nothing,
// with the reason written to `out`, when either cannot be read.
struct ToolSetUp {
    DoorSettings settings;
    std::vector<AccountRecord> accounts;
};
std::optional<ToolSetUp> readToolSetUp(platform::FileSystem& files, const platform::Environment& environment,
                                       const std::string& commandLine, std::ostream& out);

}  // namespace tolvex
