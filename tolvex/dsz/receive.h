#pragma once
#include <string>

namespace dsz {

// Receives a batch into `folder`; the exit code of the program.
int receiveInto(const std::string& folder);

}  // namespace dsz
