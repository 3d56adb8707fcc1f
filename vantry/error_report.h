#pragma once
// The one reporter of trapped failures, and the entry that catches them.
#include <cstdint>
#include <functional>

#include "vantry/door.h"

namespace vantry {

const char* errorText(int16_t errorCode);
// Shows the failure locally, appends it to VANTRY.ERR and ends the process
// with exit code 0, or with the code a logoff stored before the failure.
// Never returns.
[[noreturn]] void reportError(Door& door, int16_t errorCode, int16_t location);

// Runs the door's body the way the process entry does: an orderly end gives
// its exit code, a trapped failure goes to reportError. Returns the code the
// process exits with.
int runEntry(Door& door, const std::function<void()>& body);

}  // namespace vantry
