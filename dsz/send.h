#pragma once
#include <string>
#include <vector>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace dsz {

// Sends the files the words name (DOS wildcards allowed); the exit code of
// the program: 0 only when every file went across.
int sendFiles(platform::DriverFileSystem& files, const platform::Environment& environment,
              const std::vector<std::string>& words);

}  // namespace dsz
