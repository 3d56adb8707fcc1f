#include "tolvex/dsz/dszlog.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "tolvex/dsz/lrzsz.h"

namespace dsz {

void appendToDszLog(const std::vector<tolvex::TransferLogEntry>& entries) {
    const char* logPath = std::getenv("DSZLOG");
    if (logPath == nullptr || *logPath == '\0') return;
    std::ofstream log(logPath, std::ios::app | std::ios::binary);
    for (const tolvex::TransferLogEntry& entry : entries) log << formatLogLine(entry) << "\r\n";
    if (!log) std::cerr << "dsz: cannot write the log " << shown(logPath) << "\n";
}

}  // namespace dsz
