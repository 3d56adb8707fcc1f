#pragma once
// The door while its protocol driver runs: it waits in the kernel for what
// the driver says, its end and the sysop's keys; shows the transfer's
// progress on the sysop's status rows; ends the driver when the sysop asks
// or when the transfer has not moved for a minute; and once the driver is
// done, waits for the line to fall quiet before the door says anything
// more, so that the caller's last protocol bytes cannot swallow it.
#include <string>

#include "platform/runner.h"
#include "tolvex/protocol_driver.h"
#include "session/session.h"

namespace tolvex {

// Until the driver has ended (or been ended): its exit status, messages and
// why it was stopped go into `run`. `action` says what the rows show
// ("Receiving", "Sending").
void watchDriver(vantry::Door& door, platform::RunningProgram& driver, const std::string& action, DriverRun& run);

// ZMODEM's abort, for the caller's side of a transfer the door stopped.
inline constexpr std::string_view zmodemAbort = "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";

// Takes and drops the caller's bytes until none has come for a moment, for
// a second at most.
void waitForQuietLine(vantry::Door& door);

}  // namespace tolvex
