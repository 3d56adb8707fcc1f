#pragma once
// The DSZ transfer log (the file named by DSZLOG): one line per file, as
// DSZ-compatible drivers write it for BBS software:
//   Z  12345 38400 bps 3456 cps 0 errors 0 1024 /path/FILE.EXT 0
// status letter, bytes, line rate, cps, errors, flows, block size, path,
// serial number. A received file stored under another name than the one
// its sender gave carries that name in one more word after the serial
// number, "sent=NAME", with blanks, "%" and control characters written as
// %XX. BBS software reads a log line by its first words and the path, so the
// trailing word changes nothing for it; a line without it reads as before.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tolvex {

struct TransferLogEntry {
    char status = 'E';       // a protocol letter when whole; E error, L lost carrier, s skipped
    int64_t bytes = 0;
    int64_t bitsPerSecond = 0;
    int64_t charactersPerSecond = 0;
    int64_t errors = 0;
    int64_t flows = 0;
    int64_t blockSize = 0;
    std::string path;
    int64_t serial = 0;
    std::string sentName{};  // a received file's name as its sender gave it, when it was stored under another
};

std::string formatLogLine(const TransferLogEntry& entry);
// Nothing for a line that is not a log line.
std::optional<TransferLogEntry> parseLogLine(const std::string& line);
// Nothing when the file does not exist (the driver wrote no log).
std::optional<std::vector<TransferLogEntry>> readTransferLog(platform::FileSystem& files, const std::string& path);
// The same on the machine's own files, for the driver and its tests.
std::optional<std::vector<TransferLogEntry>> readTransferLog(const std::string& path);

// Only a whole file with bytes in it counts as sent.
bool countsAsSent(const TransferLogEntry& entry);

}  // namespace tolvex
