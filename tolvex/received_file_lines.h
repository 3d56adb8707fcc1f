#pragma once
// What the session log says of one file of a receive, from its line in the
// driver's transfer log:
//   + rcvd: IN/mail.pkt (3000, 1500 CPS, node 10)
//   - piece resumed: IN/big.zip (1257472 of 2097152 bytes came from the piece, node 10)
//   ? rcvd failed: IN/big.zip (1258291, lost carrier, node 10)
//   - piece kept: big.zip (1258291 of 2097152 bytes, node 10)
//   - piece dropped: big.zip (1258291 bytes, the offer has another time, node 10)
//   + dupe: mail.pkt (3000 bytes, node 10, first received 2026-12-20 10:00 UTC)
//   ? refused: big.iso (5000000 bytes, 300 KB free, floor 2048 KB, node 10)
#include <string>
#include <vector>

#include "tolvex/protocol_driver.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {

struct LogEvent {
    char level;
    std::string text;
};

// `node` is how the log names the node ("node 10"); `stoppedBy` why the door
// ended the driver, which tells a stopped file's reason.
std::vector<LogEvent> receivedFileLines(const TransferLogEntry& entry, const std::string& node, DriverStop stoppedBy);

}  // namespace tolvex
