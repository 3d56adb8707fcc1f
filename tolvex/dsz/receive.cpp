// Receiving: lrzsz's rz runs in a private staging folder inside the target's
// real folder, so that the target only ever holds whole files, never loses
// one it had, and takes each file in by a rename on its own file system
// (the target may be a link to another disk, a tmpfs or a mount point).
#include "tolvex/dsz/receive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "tolvex/dsz/line_routes.h"
#include "tolvex/dsz/lrzsz.h"
#include "tolvex/private_folder.h"

namespace dsz {

namespace fs = std::filesystem;

namespace {

struct Staged {
    fs::path path;
    timespec changed;
    timespec modified;
};

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A write sets a file's modification and change times alike; rz finishing
// the file then sets the modification time to the sender's.
bool finished(const Staged& file) {
    return file.modified.tv_sec != file.changed.tv_sec || file.modified.tv_nsec != file.changed.tv_nsec;
}

// Regular files only: nothing else that lands in staging is taken.
std::vector<Staged> stagedFiles(const fs::path& staging) {
    std::vector<Staged> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            files.push_back({it->path(), info.st_ctim, info.st_mtim});
        }
    }
    return files;
}

// rz works through a batch one file at a time and finishes each file by
// setting its time and mode, so after a failed batch the file changed last
// is the one that may have been cut off. Unless rz finished it (the batch
// may have failed between two files, on a name it refused), it is dropped:
// the sender can send it again, while half a file would be taken for a
// whole one.
void dropPossiblyCutOff(std::vector<Staged>& files) {
    if (files.empty()) return;
    size_t last = 0;
    for (size_t i = 1; i < files.size(); ++i) {
        if (later(files[i].changed, files[last].changed)) last = i;
    }
    if (finished(files[last])) return;
    std::cerr << "dsz: " << shown(files[last].path.filename().string()) << " did not arrive whole; dropped\n";
    files.erase(files.begin() + long(last));
}

// Moves without ever replacing: an existing name is kept and the newcomer
// gets the first free name of the form NAME.0, NAME.1, ...
bool moveKeepingExisting(const fs::path& from, const fs::path& folder) {
    const std::string name = from.filename().string();
    for (int attempt = -1; attempt < 10000; ++attempt) {
        const fs::path target = folder / (attempt < 0 ? name : name + "." + std::to_string(attempt));
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: a hard link fails on
        // an existing name just as well.
        if (link(from.c_str(), target.c_str()) == 0) return unlink(from.c_str()) == 0;
        if (errno != EEXIST) return false;
    }
    return false;
}

// rz does not flush what it writes; a file the sender was told is received
// must survive a crash of the machine too.
void flushToDisk(const fs::path& path) {
    if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Moves what a batch left in staging into the folder; false when a file
// could not be stored.
bool storeStaged(const fs::path& staging, const fs::path& folder, bool batchFailed) {
    std::vector<Staged> files = stagedFiles(staging);
    if (batchFailed) dropPossiblyCutOff(files);
    bool allMoved = true;
    for (const Staged& file : files) {
        flushToDisk(file.path);
        if (!moveKeepingExisting(file.path, folder)) {
            std::cerr << "dsz: cannot store " << shown(file.path.filename().string()) << "\n";
            allMoved = false;
        }
    }
    if (!files.empty()) flushToDisk(folder);
    return allMoved;
}

constexpr const char* stagingPrefix = ".dsz-rz-";

}  // namespace

int receiveInto(const std::string& folderWord) {
    const fs::path folder = platform::resolvePath(folderWord);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "dsz: no folder " << shown(folderWord) << " to receive into\n";
        return 2;
    }
    const fs::path target = fs::canonical(folder, ec);
    // A receive that was killed left its staging folder: the files it had
    // whole go in now, a cut-off one is dropped.
    tolvex::sweepAbandoned(target.string(), stagingPrefix,
                           [&](const std::string& staging) { storeStaged(staging, target, true); });
    const tolvex::PrivateFolder staging(target.string(), stagingPrefix);
    if (!staging.made()) {
        std::cerr << "dsz: cannot make a staging folder in " << shown(folderWord) << "\n";
        return 2;
    }
    const int status = runReceiver({"rz", "-E", "-u"}, staging.path());
    // rz can stop without telling the sender, on a name it refuses for one:
    // left waiting, the caller's sender would take the door's next transfer
    // for its own.
    if (status != 0 && !lineHungUp()) cancelTransfer();
    const bool allMoved = storeStaged(staging.path(), target, status != 0);
    return status == 0 && allMoved ? 0 : 1;
}

}  // namespace dsz
