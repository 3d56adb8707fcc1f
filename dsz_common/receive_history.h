#pragma once
// The history of the files received whole, kept so that a file a sender
// sends again (it never heard that the first one arrived) is not delivered
// twice. It is the file IN/.tolvex/history (dsz_common/receive_store.h), shared
// by every node that receives into that IN and changed only under the
// store's lock. A line a file:
//   RECEIVED NODE SIZE TIME SHA256 NAME
// when it was received (milliseconds since 1970), the calling node, the size
// and time its sender announced (seconds since 1970, 0 when none), the
// SHA-256 of its bytes in hex, and its name as the sender gave it, written
// as in the DSZLOG (%XX for control bytes, "%" and blanks). A line that
// cannot be read is passed over (and dropped at the next pruning).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver_file_system.h"
#include "dsz_common/receive_store.h"

namespace tolvex {

struct Receipt {
    int64_t receivedMs = 0;
    Announced file;
    std::string sha256;
};

std::string receiptLine(const Receipt& receipt);
std::optional<Receipt> parseReceiptLine(const std::string& line);

class ReceiveHistory {
public:
    ReceiveHistory(platform::DriverFileSystem& files, const std::string& in);

    // The first receipt of a file alike in node, name, size, time and bytes.
    std::optional<Receipt> firstReceiptOf(const Announced& file, const std::string& sha256);
    // False when it could not be written.
    bool add(const Receipt& receipt);
    // Drops the receipts before `oldestMs`, the oldest beyond a bound, and
    // the lines that cannot be read.
    void prune(int64_t oldestMs);
    // The numbers (from 1) of the lines that cannot be read, and how many
    // can.
    std::vector<size_t> damagedLines();
    size_t receipts();

private:
    std::vector<std::string> lines();

    platform::DriverFileSystem& files_;
    std::string path_;
};

}  // namespace tolvex
