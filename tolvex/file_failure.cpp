#include "tolvex/file_failure.h"

namespace tolvex {

std::string failureOf(const TransferLogEntry& e, DriverStop stoppedBy) {
    if (e.status == 'L' || e.reason == "carrier") return "lost carrier";
    // Stopped by the door, the driver ends its transfer with the caller,
    // and the caller's answering cancel may reach the driver first.
    const bool cancelAnsweringAStop = e.reason == "cancelled" && stoppedBy != DriverStop::none;
    if (e.reason == "stopped" || cancelAnsweringAStop) {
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
