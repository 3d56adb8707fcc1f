#pragma once
// DOS file names on Linux: the regular files that a DOS path names, with the
// wildcards * and ? in its last part matched without regard to letter case.
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tolvex {

// The Linux paths of the matching files, in name order; empty when nothing
// matches. A path that names a file (also one whose name holds * or ?) and a
// path without wildcards name at most the one file.
std::vector<std::string> filesMatching(platform::FileSystem& files, const std::string& dosPath);

}  // namespace tolvex
