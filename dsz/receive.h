#pragma once
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace dsz {

// Receives a batch into `folder`; the exit code of the program.
int receiveInto(platform::FileSystem& files, const platform::Environment& environment, const std::string& folder);

}  // namespace dsz
