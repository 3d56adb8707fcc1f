#pragma once
// Running the protocol driver for one of the door's command lines, with the
// caller's line as its standard input and output, and learning from its
// transfer log what went across.
#include <optional>
#include <string>
#include <vector>

#include "dsz_common/transfer_log.h"
#include "platform/services.h"
#include "session/session.h"

namespace tolvex {

// Why the door ended a driver before it ended by itself.
enum class DriverStop { none, stalled, sysop };

struct DriverRun {
    int exitStatus = 0;
    // Nothing when the driver wrote no log.
    std::optional<std::vector<TransferLogEntry>> log;
    // What the driver said on its standard error besides its progress, line
    // by line, control bytes made visible. None of it is shown over the
    // session screen.
    std::vector<std::string> messages;
    DriverStop stoppedBy = DriverStop::none;
};

// The program the command word "DSZ" stands for: $DSZ when set, otherwise the
// dsz installed beside this program.
std::string driverProgram(const platform::Environment& environment);

// The argument vector for a driver command given word by word: the program
// in place of the command word, and the file words after "rz" or "sz"
// turned from DOS paths into Linux ones. Words are never split or joined.
std::vector<std::string> driverArguments(platform::Services& os, const std::vector<std::string>& command);

// Runs it and watches it to its end (tolvex/driver_watch.h), with DSZLOG
// naming a fresh log of this run only, and `also` in its environment. A
// driver the door stopped leaves the caller ZMODEM's abort on the line; the
// line is quiet when it returns.
DriverRun runDriver(vantry::Door& door, const std::vector<std::string>& command,
                    const platform::EnvironmentChanges& also = {});

}  // namespace tolvex
