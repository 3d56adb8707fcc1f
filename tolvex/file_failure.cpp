#include "tolvex/file_failure.h"

namespace tolvex {

std::string failureOf(const TransferLogEntry& e, DriverStop stoppedBy) {
    if (e.status == 'L' || e.reason == "carrier") return "lost carrier";
    if (e.reason == "stopped") {
        if (stoppedBy == DriverStop::sysop) return "stopped by the sysop";
        if (stoppedBy == DriverStop::stalled) return "stopped, a minute without progress";
        return "stopped";
    }
    if (e.reason == "cancelled") return "cancelled by the caller";
    if (e.reason == "space") return "the disk is full";
    if (e.reason == "incomplete") return "not the size announced";
    if (e.reason == "unstored") return "it cannot be stored";
    return "error";
}

}  // namespace tolvex
