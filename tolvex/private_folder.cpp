#include "tolvex/private_folder.h"

#include <vector>

namespace tolvex {

PrivateFolder::PrivateFolder(platform::FileSystem& files, const std::string& parent, const std::string& prefix)
    : files_(files) {
    const std::string base = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    // A sweep may take a folder between its making and its locking, as it
    // is still empty then; such a folder is gone afterwards and is made anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = files.makeUniqueFolder(base + prefix);
        if (folder.empty()) return;
        if (std::unique_ptr<platform::FolderLock> lock = files.lockFolder(folder, true)) {
            path_ = folder;
            lock_ = std::move(lock);
            return;
        }
    }
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    files_.removeTree(path_);
}

void sweepAbandoned(platform::FileSystem& files, const std::string& parent, const std::string& prefix,
                    const std::function<void(const std::string& folder)>& recover) {
    std::vector<std::string> candidates;
    for (const platform::FolderEntry& entry : files.list(parent.empty() ? "." : parent)) {
        const std::string& name = entry.name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            candidates.push_back(name);
        }
    }
    const std::string base = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    for (const std::string& name : candidates) {
        const std::string folder = base + name;
        // None: no folder, or its run is alive (or it was removed between
        // the look and the lock).
        const std::unique_ptr<platform::FolderLock> lock = files.lockFolder(folder, false);
        if (!lock) continue;
        if (recover) recover(folder);
        files.removeTree(folder);
    }
}

}  // namespace tolvex
