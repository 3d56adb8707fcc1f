#pragma once
// Why a file of a transfer did not go whole, as the session log says it,
// from the driver's record of it and from why the door ended the driver.
#include <string>

#include "tolvex/protocol_driver.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {

std::string failureOf(const TransferLogEntry& entry, DriverStop stoppedBy);

}  // namespace tolvex
