#pragma once
#include <string>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace dsz {

// Receives a batch into `folder`; the exit code of the program.
int receiveInto(platform::DriverFileSystem& files, const platform::Environment& environment, const std::string& folder);

}  // namespace dsz
