// Receiving: lrzsz's rz runs in a private staging folder inside the target's
// real folder, so that the target only ever holds whole files, never loses
// one it had, and takes each file in by a rename on its own file system
// (the target may be a link to another disk, a tmpfs or a mount point).
#include "tolvex/dsz/receive.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "tolvex/dsz/dszlog.h"
#include "tolvex/dsz/line_routes.h"
#include "tolvex/dsz/lrzsz.h"
#include "tolvex/private_folder.h"
#include "tolvex/transfer_log.h"

namespace dsz {

namespace fs = std::filesystem;

namespace {

struct Staged {
    fs::path path;
    std::chrono::system_clock::time_point changed;
    std::chrono::system_clock::time_point modified;
    int64_t bytes;
};

// A write sets a file's modification and change times alike; rz finishing
// the file then sets the modification time to the sender's.
bool finished(const Staged& file) { return file.modified != file.changed; }

// Regular files only: nothing else that lands in staging is taken.
std::vector<Staged> stagedFiles(platform::FileSystem& files, const fs::path& staging) {
    std::vector<Staged> staged;
    for (const auto& [path, facts] : files.filesBelow(staging.string())) {
        staged.push_back({path, facts.changed, facts.modified, int64_t(facts.size)});
    }
    return staged;
}

// rz works through a batch one file at a time and finishes each file by
// setting its time and mode, so after a failed batch the file changed last
// is the one that may have been cut off. Unless rz finished it (the batch
// may have failed between two files, on a name it refused), it is dropped:
// the sender can send it again, while half a file would be taken for a
// whole one. The dropped file, if any.
std::optional<Staged> dropPossiblyCutOff(std::vector<Staged>& files) {
    if (files.empty()) return std::nullopt;
    size_t last = 0;
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i].changed > files[last].changed) last = i;
    }
    if (finished(files[last])) return std::nullopt;
    std::cerr << "dsz: " << shown(files[last].path.filename().string()) << " did not arrive whole; dropped\n";
    const Staged dropped = files[last];
    files.erase(files.begin() + long(last));
    return dropped;
}

// Moves without ever replacing: an existing name is kept and the newcomer
// gets the first free name of the form NAME.0, NAME.1, ... The name it got;
// empty when it could not be stored.
fs::path moveKeepingExisting(platform::FileSystem& files, const fs::path& from, const fs::path& folder) {
    const std::string name = from.filename().string();
    for (int attempt = -1; attempt < 10000; ++attempt) {
        const fs::path target = folder / (attempt < 0 ? name : name + "." + std::to_string(attempt));
        switch (files.moveWithoutReplacing(from.string(), target.string())) {
            case platform::FileSystem::Move::moved: return target;
            case platform::FileSystem::Move::nameTaken: continue;
            case platform::FileSystem::Move::failed: return {};
        }
    }
    return {};
}

// The log line of one received file: whole ('Z') where it was stored, an
// error ('E') with the bytes that came where it could not be.
tolvex::TransferLogEntry receivedEntry(const Staged& file, const fs::path& staging, const fs::path& stored,
                                       const fs::path& folder, char status) {
    tolvex::TransferLogEntry entry;
    const std::string sent = file.path.lexically_relative(staging).string();
    entry.status = status;
    entry.bytes = file.bytes;
    entry.bitsPerSecond = lineRate();
    entry.blockSize = 1024;
    entry.path = (stored.empty() ? folder / file.path.filename() : stored).string();
    if (stored.empty() || stored.filename().string() != sent) entry.sentName = sent;
    return entry;
}

// The whole batch's rate, for each file of it: rz tells nothing per file.
void setRate(std::vector<tolvex::TransferLogEntry>& entries, int64_t seconds) {
    int64_t bytes = 0;
    for (const auto& entry : entries) bytes += entry.status == 'Z' ? entry.bytes : 0;
    for (auto& entry : entries) entry.charactersPerSecond = bytes / std::max<int64_t>(1, seconds);
}

// Moves what a batch left in staging into the folder; false when a file
// could not be stored. Each file's log line goes into `entries`, when given.
// rz does not flush what it writes; a file the sender was told is received
// must survive a crash of the machine too.
bool storeStaged(platform::FileSystem& machine, const fs::path& staging, const fs::path& folder, bool batchFailed,
                 std::vector<tolvex::TransferLogEntry>* entries = nullptr) {
    std::vector<Staged> files = stagedFiles(machine, staging);
    const std::optional<Staged> dropped = batchFailed ? dropPossiblyCutOff(files) : std::nullopt;
    bool allMoved = true;
    for (const Staged& file : files) {
        machine.flush(file.path.string());
        const fs::path stored = moveKeepingExisting(machine, file.path, folder);
        if (stored.empty()) {
            std::cerr << "dsz: cannot store " << shown(file.path.filename().string()) << "\n";
            allMoved = false;
        }
        if (entries) entries->push_back(receivedEntry(file, staging, stored, folder, stored.empty() ? 'E' : 'Z'));
    }
    if (dropped && entries) entries->push_back(receivedEntry(*dropped, staging, {}, folder, lineHungUp() ? 'L' : 'E'));
    if (!files.empty()) machine.flush(folder.string());
    return allMoved;
}

constexpr const char* stagingPrefix = ".dsz-rz-";

}  // namespace

int receiveInto(platform::FileSystem& files, const platform::Environment& environment, const std::string& folderWord) {
    const fs::path folder = files.resolve(folderWord);
    if (!files.facts(folder).isFolder()) {
        std::cerr << "dsz: no folder " << shown(folderWord) << " to receive into\n";
        return 2;
    }
    const fs::path target = files.canonical(folder);
    // A receive that was killed left its staging folder: the files it had
    // whole go in now, a cut-off one is dropped.
    tolvex::sweepAbandoned(files, target.string(), stagingPrefix,
                           [&](const std::string& staging) { storeStaged(files, staging, target, true); });
    const tolvex::PrivateFolder staging(files, target.string(), stagingPrefix);
    if (!staging.made()) {
        std::cerr << "dsz: cannot make a staging folder in " << shown(folderWord) << "\n";
        return 2;
    }
    const auto began = std::chrono::steady_clock::now();
    const int status = runReceiver(files, {"rz", "-E", "-u"}, staging.path());
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    // rz can stop without telling the sender, on a name it refuses for one:
    // left waiting, the caller's sender would take the door's next transfer
    // for its own.
    if (status != 0 && !lineHungUp()) cancelTransfer();
    std::vector<tolvex::TransferLogEntry> entries;
    const bool allMoved = storeStaged(files, staging.path(), target, status != 0, &entries);
    setRate(entries, seconds);
    appendToDszLog(files, environment, entries);
    return status == 0 && allMoved ? 0 : 1;
}

}  // namespace dsz
