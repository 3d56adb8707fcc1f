#pragma once
// Running the protocol driver for one of the door's command lines, with the
// caller's line as its standard input and output, and learning from its
// transfer log what went across.
#include <optional>
#include <string>
#include <vector>

#include "tolvex/transfer_log.h"
#include "vantry/door.h"

namespace tolvex {

struct DriverRun {
    int exitStatus = 0;
    // Nothing when the driver wrote no log.
    std::optional<std::vector<TransferLogEntry>> log;
    // The driver's own messages, for the session log rather than the screen.
    std::vector<std::string> messages;
};

// The program the command word "DSZ" stands for: $DSZ when set, otherwise the
// dsz installed beside this program.
std::string driverProgram();

// The argument vector for a driver command given word by word: the program
// in place of the command word, and the file words after "rz" or "sz"
// turned from DOS paths into Linux ones. Words are never split or joined.
std::vector<std::string> driverArguments(const std::vector<std::string>& command);

// Runs it and waits, with DSZLOG naming a fresh log of this run only.
DriverRun runDriver(vantry::Door& door, const std::vector<std::string>& command);

}  // namespace tolvex
