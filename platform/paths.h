#pragma once
// DOS paths on Linux: "\" is a separator, a leading drive letter and colon is
// replaced by the directory in DRIVE_<letter> when that is set, and a path is
// resolved case-insensitively, one component at a time, wherever the exact
// name does not exist.
#include <string>

namespace platform {

// The Linux path for `dosPath`. Components that exist under another letter
// case are taken as they exist; the rest are kept as given.
std::string resolvePath(const std::string& dosPath);

// True when `name` matches the DOS wildcard `pattern` (* and ?),
// ignoring letter case.
bool matchesWildcard(const std::string& pattern, const std::string& name);

}  // namespace platform
