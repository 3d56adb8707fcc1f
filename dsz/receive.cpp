// Receiving: lrzsz's rz runs in a private staging folder inside the target's
// real folder, so that the target only ever holds whole files, never loses
// one it had, and takes each file in by a rename on its own file system
// (the target may be a link to another disk, a tmpfs or a mount point). The
// caller's bytes reach rz through this program, which follows the files one
// by one (dsz/receive_relay.h, dsz/receive_batch.h).
#include "dsz/receive.h"

#include <chrono>
#include <iostream>

#include "dsz/dszlog.h"
#include "dsz/line_routes.h"
#include "dsz/lrzsz.h"
#include "dsz_common/private_folder.h"
#include "dsz_common/receive_history.h"

namespace dsz {

namespace {

constexpr const char* stagingPrefix = ".dsz-rz-";
constexpr int64_t dayMs = 24 * 60 * 60 * 1000;

// How long a sender is given to answer the CRC request for a piece: a few
// seconds for it to read the piece, and the line's time for the headers.
ReceiveRelay::Clock::duration crcWait() {
    constexpr int headerBytes = 48;
    const long bps = lineRate();
    return std::chrono::seconds(5) + std::chrono::milliseconds(bps > 0 ? headerBytes * 10 * 1000 / bps : 0);
}

// Pieces and receipts past their days go, and so do all when kept for none.
void tidyStore(platform::DriverFileSystem& files, const std::string& target, const tolvex::ReceiveLimits& limits,
               int64_t now) {
    if (!files.facts(tolvex::storeFolder(target)).isFolder()) return;
    tolvex::ReceiveStore store(files, target);
    const auto lock = store.lock();
    if (!lock) return;
    store.expire(now - limits.pieceDays * dayMs + (limits.pieceDays == 0 ? 1 : 0));
    tolvex::ReceiveHistory(files, target).prune(now - limits.historyDays * dayMs + (limits.historyDays == 0 ? 1 : 0));
}

}  // namespace

int receiveInto(platform::DriverFileSystem& files, const platform::Environment& environment, const std::string& folderWord) {
    const std::string folder = files.resolve(folderWord);
    if (!files.facts(folder).isFolder()) {
        std::cerr << "dsz: no folder " << shown(folderWord) << " to receive into\n";
        return 2;
    }
    const std::string target = files.canonical(folder);
    const tolvex::ReceiveLimits limits = tolvex::receiveLimits(environment);
    const int64_t now = tolvex::nowMs();
    // A receive that was killed left its staging folder: the file it had
    // under way becomes a piece, anything else goes.
    tolvex::sweepAbandoned(files, target, stagingPrefix,
                           [&](const std::string& staging) { keepAbandonedPiece(files, target, staging, now); });
    tidyStore(files, target, limits, now);
    const tolvex::PrivateFolder staging(files, target, stagingPrefix);
    if (!staging.made() || !files.makeFolder(rzFolderOf(staging.path()))) {
        std::cerr << "dsz: cannot make a staging folder in " << shown(folderWord) << "\n";
        return 2;
    }
    // The log is there even when nothing comes.
    appendToDszLog(files, environment, {});
    BatchSetting setting{target, staging.path(), tolvex::callingNode(environment), limits, lineRate(),
                         [&](const tolvex::TransferLogEntry& entry) { appendToDszLog(files, environment, {entry}); },
                         tolvex::nowMs};
    ReceiveBatch batch(files, setting);
    ReceiveRelay relay(batch, crcWait());
    BatchEnd end = BatchEnd::error;
    const int status = runReceiver(files, {"rz", "-E", "-u", "-b", "-r"}, rzFolderOf(staging.path()), relay, end);
    // rz can stop without telling the sender, on a name it refuses for one:
    // left waiting, the caller's sender would take the door's next transfer
    // for its own.
    if (status != 0 && !lineHungUp()) cancelTransfer();
    batch.ended(end);
    return status == 0 && batch.allWent() ? 0 : 1;
}

}  // namespace dsz
