#pragma once
// Whether the caller's line will be the door's standard input and output.
// The platform must know before start-up, because the console then has to
// stay off them: /FD on the command line, or a DOOR32.SYS (named by the
// configuration file) that puts the line there.
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace vantry {

bool lineOnStandardStreams(platform::FileSystem& files, const platform::Environment& environment,
                           const std::string& commandLine);

}  // namespace vantry
