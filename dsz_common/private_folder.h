#pragma once
// Folders private to one run of the door or its driver (a receive's staging
// folder, the links a send offers, a transfer log): each has a unique name
// under a prefix of the program's own and is held under a lock for as long
// as the run, or a program it started, lives. So a later run, on this node
// or another, tells the folders of a run that was killed from those of a run
// that is still going, and cleans up only the former. The lock is a record
// lock on a lock file beside the folder (the folder's name + ".lock"): NFS
// cannot lock a folder. Where the file system can, the folder is also held
// as earlier versions held theirs (flock on the folder), and a folder held
// so is another's, so that runs of both versions on one machine never take
// each other's folders; nothing depends on that lock.
#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tolvex {

class PrivateFolder {
public:
    // Makes parent/prefixXXXXXX; made() is false when it cannot be made.
    PrivateFolder(platform::FileSystem& files, const std::string& parent, const std::string& prefix);
    // Removes the folder and everything in it.
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    platform::FileSystem& files_;
    std::string path_;
    std::unique_ptr<platform::FileLock> lock_;  // on a lock file beside the folder, released after the removal
    std::unique_ptr<platform::FileLock> folderLock_;  // the folder's own, where it can be had
};

// Every folder parent/prefix* whose run has ended without removing it:
// `recover` (when given) sees it first, under its lock; then it is removed.
// Entries that are no folder of a run are left alone.
void sweepAbandoned(platform::FileSystem& files, const std::string& parent, const std::string& prefix,
                    const std::function<void(const std::string& folder)>& recover = {});

}  // namespace tolvex
