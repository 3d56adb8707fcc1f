#pragma once
// Appending to the transfer log that DSZLOG names, as BBS software expects of
// a DSZ-compatible driver: one line per file, nothing when DSZLOG is unset.
#include <vector>

#include "platform/driver_file_system.h"
#include "platform/environment.h"
#include "dsz_common/transfer_log.h"

namespace dsz {

void appendToDszLog(platform::DriverFileSystem& files, const platform::Environment& environment,
                    const std::vector<tolvex::TransferLogEntry>& entries);

}  // namespace dsz
