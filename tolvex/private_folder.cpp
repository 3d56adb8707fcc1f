#include "tolvex/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace tolvex {

namespace {

bool sameEntry(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The lock is the folder's own descriptor, deliberately inherited by the
// programs the run starts (no close-on-exec): an rz that outlives a killed
// dsz still holds its staging folder.
int openLocked(const std::string& path, int how) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return -1;
    while (flock(fd, how) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& parent, const std::string& prefix) {
    const std::string base = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    // A sweep may take a folder between its making and its locking, as it
    // is still empty then; such a folder is gone afterwards and is made anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = base + prefix + "XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) return;
        const int fd = openLocked(folder, LOCK_EX);
        if (fd >= 0 && sameEntry(fd, folder)) {
            path_ = folder;
            lock_ = fd;
            return;
        }
        if (fd >= 0) close(fd);
    }
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    removeTree(path_);
    close(lock_);
}

void sweepAbandoned(const std::string& parent, const std::string& prefix,
                    const std::function<void(const std::string& folder)>& recover) {
    std::vector<std::string> candidates;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(parent.empty() ? "." : parent.c_str()), closedir);
        if (!dir) return;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                candidates.push_back(name);
            }
        }
    }
    const std::string base = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    for (const std::string& name : candidates) {
        const std::string folder = base + name;
        const int fd = openLocked(folder, LOCK_EX | LOCK_NB);
        if (fd < 0) continue;  // no folder, or its run is alive
        // Its run may have removed it between the look and the lock.
        if (sameEntry(fd, folder)) {
            if (recover) recover(folder);
            removeTree(folder);
        }
        close(fd);
    }
}

}  // namespace tolvex
