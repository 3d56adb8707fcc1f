/*
 * Finds the regular files a DOS path names, wildcards being allowed in its last part only.
 */
#include "tolvex/matching_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace tolvex {

namespace fs = std::filesystem;

std::vector<std::string> filesMatching(const std::string& dosPath) {
    const std::string path = platform::resolvePath(dosPath);
    std::error_code ec;
    const size_t slash = path.rfind('/');
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name that is a file is that file, whatever characters it holds.
    if (!pattern.empty() && fs::is_regular_file(path, ec)) return {path};
    if (pattern.find_first_of("*?") == std::string::npos) return {};
    // Keeps its slash for joining; when empty, "." is searched but the results stay bare names.
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<std::string> found;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory.empty() ? "." : directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && platform::matchesWildcard(pattern, name)) found.push_back(directory + name);
    }
    // The directory iterator promises no order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace tolvex
