#include "dsz_common/private_folder.h"

#include <set>

namespace tolvex {

namespace {

// Beside its folder, never in it: a file open in a folder keeps an NFS
// client from removing the folder (the file is only renamed while open).
std::string lockFileOf(const std::string& folder) { return folder + ".lock"; }
constexpr std::string_view lockSuffix = ".lock";
constexpr size_t uniquePart = 6;

std::string withSlash(const std::string& parent) {
    return parent.empty() || parent.back() == '/' ? parent : parent + "/";
}

}  // namespace

PrivateFolder::PrivateFolder(platform::FileSystem& files, const std::string& parent, const std::string& prefix)
    : files_(files) {
    const std::string base = withSlash(parent);
    // A sweep may take a folder between its making and its locking, as it
    // is still empty then; such a folder is gone afterwards and is made anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = files.makeUniqueFolder(base + prefix);
        if (folder.empty()) return;
        std::unique_ptr<platform::FileLock> lock = files.lockFile(lockFileOf(folder), true);
        if (!lock) {
            files.removeTree(folder);
            return;
        }
        std::unique_ptr<platform::FileLock> asBefore = files.lockFolderAsBefore(folder, true, nullptr);
        if (files.facts(folder).isFolder()) {
            path_ = folder;
            lock_ = std::move(lock);
            folderLock_ = std::move(asBefore);
            return;
        }
        asBefore.reset();
        lock.reset();
        files.remove(lockFileOf(folder));
    }
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    files_.removeTree(path_);
    folderLock_.reset();
    lock_.reset();
    files_.remove(lockFileOf(path_));
}

void sweepAbandoned(platform::FileSystem& files, const std::string& parent, const std::string& prefix,
                    const std::function<void(const std::string& folder)>& recover) {
    // A run's folder, or the lock file that a run that ended between its
    // two removals left behind.
    std::set<std::string> runs;
    for (const platform::FolderEntry& entry : files.list(parent.empty() ? "." : parent)) {
        const std::string& name = entry.name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const bool folder = entry.kind == platform::FileFacts::Kind::folder && name.size() == prefix.size() + uniquePart;
        const bool lock = entry.kind == platform::FileFacts::Kind::regular &&
                          name.size() == prefix.size() + uniquePart + lockSuffix.size() && name.ends_with(lockSuffix);
        if (folder || lock) runs.insert(name.substr(0, prefix.size() + uniquePart));
    }
    const std::string base = withSlash(parent);
    const std::string realBase = withSlash(files.canonical(parent.empty() ? "." : parent));
    for (const std::string& name : runs) {
        const std::string folder = base + name;
        const bool isFolder = files.facts(folder).isFolder();
        // A link is no run's folder, whatever its name.
        if (isFolder && files.canonical(folder) != realBase + name) continue;
        // None: its run is alive.
        std::unique_ptr<platform::FileLock> lock = files.lockFile(lockFileOf(folder), false);
        if (!lock) continue;
        bool heldAsBefore = false;
        const std::unique_ptr<platform::FileLock> asBefore =
            isFolder ? files.lockFolderAsBefore(folder, false, &heldAsBefore) : nullptr;
        if (heldAsBefore) continue;  // a run of an earlier version, alive
        if (files.facts(folder).isFolder()) {
            if (recover) recover(folder);
            files.removeTree(folder);
        }
        lock.reset();
        files.remove(lockFileOf(folder));
    }
}

}  // namespace tolvex
