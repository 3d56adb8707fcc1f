/*
 * Formats finished transfers as CRLF-ended lines and appends them in one call to the file DSZLOG
 * names.
 */
#include "dsz/dszlog.h"

#include <iostream>

#include "dsz/lrzsz.h"

namespace dsz {

void appendToDszLog(platform::DriverFileSystem& files, const platform::Environment& environment,
                    const std::vector<tolvex::TransferLogEntry>& entries) {
    const std::string logPath = platform::valueOr(environment, "DSZLOG");
    if (logPath.empty()) return;
    std::string lines;
    for (const tolvex::TransferLogEntry& entry : entries) lines += formatLogLine(entry) + "\r\n";
    // A failed append is only reported on stderr; the caller gets no result.
    if (!files.append(logPath, lines)) std::cerr << "dsz: cannot write the log " << shown(logPath) << "\n";
}

}  // namespace dsz
