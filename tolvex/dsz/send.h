#pragma once
#include <string>
#include <vector>

namespace dsz {

// Sends the files the words name (DOS wildcards allowed); the exit code of
// the program: 0 only when every file went across.
int sendFiles(const std::vector<std::string>& words);

}  // namespace dsz
