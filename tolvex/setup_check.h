#pragma once
// "tolvex --check CONFIGURATION-FILE": what a session started with that
// command line would find, read the way a session reads it (start-up's own
// readers over a line that is never opened), printed for the sysop. Nothing
// is created, changed or deleted.
#include <ostream>
#include <string>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace tolvex {

// `commandLine` is what a session would get (upper-cased, as the platform
// gives it). Writes the report; 0 when a session could run, 1 otherwise.
int checkSetUp(platform::DriverFileSystem& files, platform::Environment& environment,
               const std::string& commandLine, std::ostream& out);

}  // namespace tolvex
