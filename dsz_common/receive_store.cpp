/*
 * Keeps the bytes of a file whose transfer was cut off, so that a later call can go on from them.
 * A piece is two files side by side, a one-line record and its data, in a folder per node and
 * named by a hash of the file's name. keep() writes the record last and drop() removes it first,
 * so a step cut short leaves data without a record, which no lookup takes for a piece and expire()
 * clears away. The methods do not take the store's lock themselves: the caller gets it from lock()
 * and holds it across the step.
 */
#include "dsz_common/receive_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "platform/failure.h"
#include "dsz_common/whole_number.h"
#include "dsz_common/sha256.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {

namespace {

// A node keeps no more pieces than this: one is left per cut call at most.
constexpr size_t piecesPerNode = 16;
// The two files of a piece share one base path; pieces() finds the record by its ending and swaps
// that for the other to reach the data.
constexpr std::string_view recordEnd = ".rec";
constexpr std::string_view dataEnd = ".data";
constexpr std::string_view recordMark = "piece 1 ";

// A non-negative number of days from the environment, else `fallback`.
int daysFrom(const platform::Environment& environment, const char* name, int fallback) {
    int days = 0;
    const std::string text = platform::valueOr(environment, name);
    return readWholeNumber(text, days) && days >= 0 && days <= 36500 ? days : fallback;
}

// 24 hex digits are 96 bits of the hash. The cut ID alone does not prove a name, so pieceOf() also
// compares the name in the record.
std::string idOf(const std::string& name) { return sha256Hex(name).substr(0, 24); }

}  // namespace

ReceiveLimits receiveLimits(const platform::Environment& environment) {
    ReceiveLimits limits;
    uint64_t kilobytes = 0;
    // The bound keeps the product below 2^50, so multiplying by 1024 cannot overflow; at or past
    // it the default floor stays.
    if (readWholeNumber(platform::valueOr(environment, "TOLVEX_MINFREE"), kilobytes) && kilobytes < (uint64_t(1) << 40)) {
        limits.floorBytes = kilobytes * 1024;
    }
    limits.pieceDays = daysFrom(environment, "TOLVEX_PIECE_DAYS", limits.pieceDays);
    limits.historyDays = daysFrom(environment, "TOLVEX_HISTORY_DAYS", limits.historyDays);
    return limits;
}

std::string callingNode(const platform::Environment& environment) {
    const std::string text = platform::valueOr(environment, "TOLVEX_NODE");
    int node = 0;
    // At most six characters, so "12345678" is refused before it is read. The result becomes a
    // folder name in nodeFolder(), so text such as "../1" has to come out empty.
    if (text.size() > 6 || !readWholeNumber(text, node)) return "";
    // As one number is written: "010" and "10" are one node.
    return std::to_string(node);
}

std::string pieceRecordText(const Announced& file, int64_t leftMs) {
    return std::string(recordMark) + std::to_string(file.size) + " " + std::to_string(file.modified) + " " +
           std::to_string(leftMs) + " " + encodedName(file.name, true) + "\n";
}

std::optional<Piece> parsePieceRecord(const std::string& node, const std::string& text) {
    std::string_view line = text;
    if (!line.starts_with(recordMark) || !line.ends_with('\n')) return std::nullopt;
    line.remove_prefix(recordMark.size());
    line.remove_suffix(1);
    // Three numbers, then the name: the rest of the line, one word.
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= line.size();) {
        // The first three words end at a blank, the fourth takes all that is left. For "5 0 1 two
        // words" that is "two words", refused below for its blank; "5 0 1" gives three words and
        // is refused for the count.
        const size_t blank = words.size() < 3 ? std::min(line.find(' ', at), line.size()) : line.size();
        words.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    Piece piece;
    piece.file.node = node;
    if (words.size() != 4 || !readWholeNumber(words[0], piece.file.size) || !readWholeNumber(words[1], piece.file.modified) ||
        !readWholeNumber(words[2], piece.leftMs) || words[3].empty() || words[3].find(' ') != std::string_view::npos) {
        return std::nullopt;
    }
    piece.file.name = decodedName(words[3]);
    return piece;
}

std::string storeFolder(const std::string& in) { return in + "/.tolvex"; }

int64_t nowMs() {
    using namespace std::chrono;
    // The wall clock, since the value is stored in records and compared in later runs.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string utcText(int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> when{milliseconds(ms)};
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970 too.
    const sys_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<minutes>(when - day)};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld UTC", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), long(time.hours().count()), long(time.minutes().count()));
    return text;
}

ReceiveStore::ReceiveStore(platform::DriverFileSystem& files, std::string in) : files_(files), in_(std::move(in)) {}

std::unique_ptr<platform::FileLock> ReceiveStore::lock() {
    const std::string folder = storeFolder(in_);
    // The lock file lies in this folder, so the folder has to be there first.
    if (!files_.facts(folder).isFolder()) files_.makeFolder(folder);
    return files_.lockFile(folder + "/lock", true);
}

std::string ReceiveStore::nodeFolder(const std::string& node) const { return storeFolder(in_) + "/pieces/" + node; }

void ReceiveStore::makeFolders(const std::string& node) {
    files_.makeFolder(storeFolder(in_) + "/pieces");
    files_.makeFolder(nodeFolder(node));
}

std::optional<Piece> ReceiveStore::pieceOf(const std::string& node, const std::string& name) {
    const std::string base = nodeFolder(node) + "/" + idOf(name);
    const std::optional<std::string> text = files_.readWhole(base + std::string(recordEnd));
    if (!text) return std::nullopt;
    std::optional<Piece> piece = parsePieceRecord(node, *text);
    const platform::FileFacts data = files_.facts(base + std::string(dataEnd));
    if (!piece || piece->file.name != name || !data.isRegular()) return std::nullopt;
    // The size held comes from the data file itself; piece->file.size is what the sender
    // announced, say 20000 against 5000 held.
    piece->bytes = data.size;
    piece->record = base + std::string(recordEnd);
    piece->data = base + std::string(dataEnd);
    return piece;
}

bool ReceiveStore::keep(const std::string& file, const Announced& announced, int64_t leftMs) {
    makeFolders(announced.node);
    const std::string base = nodeFolder(announced.node) + "/" + idOf(announced.name);
    const std::string record = base + std::string(recordEnd);
    const std::string data = base + std::string(dataEnd);
    // The old piece goes first because the move below does not replace a file. From here on it is
    // lost even when keep() returns false.
    files_.remove(record);
    files_.remove(data);
    if (files_.moveWithoutReplacing(file, data) != platform::DriverFileSystem::Move::moved) return false;
    try {
        files_.rewriteText(record, pieceRecordText(announced, leftMs));
    } catch (const platform::Failure&) {
        // Bytes without a record could not be found again, so they go too; `file` was moved by
        // then and is gone with them.
        files_.remove(data);
        return false;
    }
    return true;
}

bool ReceiveStore::takeOut(const Piece& piece, const std::string& to) {
    const bool moved = files_.moveWithoutReplacing(piece.data, to) == platform::DriverFileSystem::Move::moved;
    // The piece is forgotten whether or not the move worked; on failure its bytes are removed as
    // well, so a failed takeOut() cannot be tried again.
    files_.remove(piece.record);
    if (!moved) files_.remove(piece.data);
    return moved;
}

void ReceiveStore::drop(const Piece& piece) {
    files_.remove(piece.record);
    files_.remove(piece.data);
}

std::vector<std::string> ReceiveStore::nodes() {
    std::vector<std::string> found;
    for (const platform::FolderEntry& entry : files_.list(storeFolder(in_) + "/pieces")) {
        if (entry.kind == platform::FileFacts::Kind::folder) found.push_back(entry.name);
    }
    return found;
}

std::vector<Piece> ReceiveStore::pieces() {
    std::vector<Piece> all;
    for (const std::string& node : nodes()) {
        for (const platform::FolderEntry& entry : files_.list(nodeFolder(node))) {
            if (!entry.name.ends_with(recordEnd)) continue;
            const std::string record = nodeFolder(node) + "/" + entry.name;
            const std::optional<std::string> text = files_.readWhole(record);
            std::optional<Piece> piece = text ? parsePieceRecord(node, *text) : std::nullopt;
            const std::string data = record.substr(0, record.size() - recordEnd.size()) + std::string(dataEnd);
            const platform::FileFacts facts = files_.facts(data);
            if (!piece || !facts.isRegular()) continue;
            piece->bytes = facts.size;
            piece->record = record;
            piece->data = data;
            all.push_back(*piece);
        }
    }
    return all;
}

std::vector<std::string> ReceiveStore::damagedRecords() {
    std::vector<std::string> damaged;
    for (const std::string& node : nodes()) {
        for (const platform::FolderEntry& entry : files_.list(nodeFolder(node))) {
            if (!entry.name.ends_with(recordEnd)) continue;
            const std::string record = nodeFolder(node) + "/" + entry.name;
            const std::optional<std::string> text = files_.readWhole(record);
            const std::string data = record.substr(0, record.size() - recordEnd.size()) + std::string(dataEnd);
            // The exact opposite of the test in pieces(): a record is either listed there or told
            // here.
            if (!text || !parsePieceRecord(node, *text) || !files_.facts(data).isRegular()) damaged.push_back(record);
        }
    }
    return damaged;
}

void ReceiveStore::expire(int64_t oldestMs) {
    std::set<std::string> kept;
    std::vector<Piece> all = pieces();
    // Newest first, so that the count per node below gives its places to the newest pieces and the
    // oldest fall out.
    std::sort(all.begin(), all.end(), [](const Piece& a, const Piece& b) { return a.leftMs > b.leftMs; });
    std::map<std::string, size_t> perNode;
    for (const Piece& piece : all) {
        // A piece left exactly at oldestMs stays. Of 20 recent pieces of one node the first 16
        // stay and the 4 oldest go.
        if (piece.leftMs < oldestMs || ++perNode[piece.file.node] > piecesPerNode) {
            drop(piece);
        } else {
            kept.insert(piece.record);
            kept.insert(piece.data);
        }
    }
    // What a damaged record or a step cut short left.
    for (const std::string& node : nodes()) {
        for (const platform::FolderEntry& entry : files_.list(nodeFolder(node))) {
            const std::string path = nodeFolder(node) + "/" + entry.name;
            // The paths in `kept` must be spelled just as here, or good pieces would be deleted. A
            // keep() running at the same time could lose its data between the move and the record,
            // so the caller must hold the lock.
            if (!kept.count(path)) files_.remove(path);
        }
        files_.remove(nodeFolder(node));  // only when empty
    }
}

}  // namespace tolvex
