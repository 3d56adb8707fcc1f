#pragma once
#include <string>

#include "platform/environment.h"
#include "session/session.h"

namespace vantry {

// Turns the bare process into a ready session from door.commandLine; ends the
// process itself on every failure.
void startUp(Door& door);

// The drop-file path that the first line of the configuration file gives:
// trimmed, upper-cased, with the environment placeholders expanded.
std::string configuredDropFilePath(const platform::Environment& environment, const std::string& configLine);

}  // namespace vantry
