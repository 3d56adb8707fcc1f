/*
 * Appends each transfer entry as one CRLF-ended line to the file that DSZLOG names, or does
 * nothing when that name is empty.
 */
#include "tolvex/dsz/dszlog.h"

#include <fstream>
#include <iostream>

#include "tolvex/dsz/lrzsz.h"

namespace dsz {

void appendToDszLog(const platform::Environment& environment, const std::vector<tolvex::TransferLogEntry>& entries) {
    const std::string logPath = platform::valueOr(environment, "DSZLOG");
    if (logPath.empty()) return;
    std::ofstream log(logPath, std::ios::app | std::ios::binary);
    for (const tolvex::TransferLogEntry& entry : entries) log << formatLogLine(entry) << "\r\n";
    // A stream that failed to open or write stays failed, so one check covers all entries.
    if (!log) std::cerr << "dsz: cannot write the log " << shown(logPath) << "\n";
}

}  // namespace dsz
