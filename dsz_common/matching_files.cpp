/*
 * Finds the files a DOS path names by resolving it to a Linux path, trying that as a plain file,
 * and only then matching its last part against the folder's listing. Wildcards in the folder part
 * are not expanded here.
 */
#include "dsz_common/matching_files.h"

#include <algorithm>

#include "platform/paths.h"

namespace tolvex {

std::vector<std::string> filesMatching(platform::FileSystem& files, const std::string& dosPath) {
    const std::string path = files.resolve(dosPath);
    const size_t slash = path.rfind('/');
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name that is a file is that file, whatever characters it holds.
    if (!pattern.empty() && files.facts(path).isRegular()) return {path};
    if (pattern.find_first_of("*?") == std::string::npos) return {};
    // The slash stays on, so that names can be appended as they are; with no slash the folder
    // listed is "." but the paths found get no "./".
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<std::string> found;
    for (const platform::FolderEntry& entry : files.list(directory.empty() ? "." : directory)) {
        if (entry.kind == platform::FileFacts::Kind::regular && platform::matchesWildcard(pattern, entry.name)) {
            found.push_back(directory + entry.name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace tolvex
