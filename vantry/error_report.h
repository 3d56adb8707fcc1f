#pragma once
// The one reporter of trapped failures, and the entry that catches them.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/failure.h"

#include "session/session.h"

namespace vantry {

const char* errorText(int16_t errorCode);
// Shows the failure locally, appends it to VANTRY.ERR and ends the process
// with exit code 0, or with the code a logoff stored before the failure.
// Never returns.
[[noreturn]] void reportError(Door& door, int16_t errorCode, int16_t location);
// The same, with what failed (the file or device and the system's reason),
// shown on the console below the error's text and kept by the recorder;
// VANTRY.ERR keeps its one line as ever.
[[noreturn]] void reportError(Door& door, int16_t errorCode, int16_t location, const std::string& whatFailed);

// What failed, in words: "FILE: REASON", "FILE" or "REASON"; the drop file
// for a failure inside its reader or writer that names nothing else; empty
// when nothing is known.
std::string whatFailed(const Door& door, const platform::Failure& failure);

// Runs the door's body the way the process entry does: an orderly end gives
// its exit code, a trapped failure goes to reportError. Returns the code the
// process exits with.
int runEntry(Door& door, const std::function<void()>& body);

}  // namespace vantry
