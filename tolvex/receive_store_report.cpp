/*
 * Gathers the free space of IN and what the driver's store holds there, and gives it as label and
 * value pairs with a list of problems, or as plain lines, one per piece. Both ways in check first
 * that IN is a folder and then open the store on its canonical path. They share one helper for the
 * text of a piece, so the two outputs word it alike.
 */
#include "tolvex/receive_store_report.h"

#include "dsz_common/receive_history.h"
#include "dsz_common/receive_store.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {

namespace {

// Zero days means nothing is kept, so 0 gives "off (TOLVEX_HISTORY_DAYS=0)" where 14 gives "kept
// 14 days (TOLVEX_HISTORY_DAYS)".
std::string kept(int days, const char* variable) {
    return days == 0 ? std::string("off (") + variable + "=0)"
                     : "kept " + std::to_string(days) + " days (" + variable + ")";
}

std::string pieceText(const Piece& piece) {
    return "node " + piece.file.node + " file " + encodedName(piece.file.name, true) + " bytes " +
           std::to_string(piece.bytes) + " of " + std::to_string(piece.file.size) + " since " + utcText(piece.leftMs);
}

}  // namespace

StoreReport receiveStoreReport(platform::DriverFileSystem& files, const platform::Environment& environment,
                               const std::string& in) {
    StoreReport report;
    const ReceiveLimits limits = receiveLimits(environment);
    const uint64_t floorKb = limits.floorBytes / 1024;
    const bool there = files.facts(in).isFolder();
    // Without an IN folder the working folder is asked instead, so the report can still give a
    // figure.
    const std::optional<uint64_t> free = files.freeSpace(there ? in : files.workingFolder());
    report.facts.emplace_back("Free space", (free ? std::to_string(*free / 1024) + " KB" : std::string("unknown")) +
                                                ", floor " + std::to_string(floorKb) + " KB (TOLVEX_MINFREE)");
    // An unknown figure raises no problem, and neither does one equal to the floor.
    if (free && *free < limits.floorBytes) {
        report.problems.push_back("IN's file system has less free space than the floor of " + std::to_string(floorKb) +
                                  " KB: every file offered will be refused.");
    }
    const std::string real = there ? files.canonical(in) : in;
    ReceiveStore store(files, real);
    // The store and the history are asked for their contents only when IN is there; otherwise the
    // counts are 0.
    const std::vector<Piece> pieces = there ? store.pieces() : std::vector<Piece>{};
    report.facts.emplace_back("Pieces", std::to_string(pieces.size()) + " held, " +
                                            kept(limits.pieceDays, "TOLVEX_PIECE_DAYS"));
    for (const Piece& piece : pieces) report.facts.emplace_back("Piece", pieceText(piece));
    ReceiveHistory history(files, real);
    const std::string historyPath = storeFolder(real) + "/history";
    report.facts.emplace_back("History", std::to_string(there ? history.receipts() : 0) + " files, " +
                                             kept(limits.historyDays, "TOLVEX_HISTORY_DAYS"));
    const std::vector<size_t> damagedLines = there ? history.damagedLines() : std::vector<size_t>{};
    // The driver's next receive clears them.
    for (const std::string& record : there ? store.damagedRecords() : std::vector<std::string>{}) {
        report.facts.emplace_back("Damaged", "piece record " + record + ", passed over");
    }
    for (const size_t line : damagedLines) {
        report.facts.emplace_back("Damaged", "line " + std::to_string(line) + " of " + historyPath + ", passed over");
    }
    return report;
}

// An IN that is not a folder gives no lines at all, where the report still gives its zero counts.
void listPieces(platform::DriverFileSystem& files, const std::string& in, std::ostream& out) {
    if (!files.facts(in).isFolder()) return;
    ReceiveStore store(files, files.canonical(in));
    for (const Piece& piece : store.pieces()) out << "piece " << pieceText(piece) << "\n";
}

}  // namespace tolvex
