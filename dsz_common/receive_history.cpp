/*
 * Keeps receipts as lines of a text file and reads the whole file anew for each question, with no
 * receipts held in memory between calls. add() appends one line, while prune() reads, filters and
 * writes the file back, so a line appended in between would be lost: the caller must hold the
 * store's lock, which no method here takes.
 */
#include "dsz_common/receive_history.h"

#include <sstream>

#include "platform/failure.h"
#include "dsz_common/whole_number.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {

namespace {

// About 130 bytes a line: a few megabytes at most, read once a receive.
constexpr size_t mostReceipts = 20000;

// Upper-case hex is refused, since digests are compared as text.
bool isSha256(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string receiptLine(const Receipt& r) {
    return std::to_string(r.receivedMs) + " " + r.file.node + " " + std::to_string(r.file.size) + " " +
           std::to_string(r.file.modified) + " " + r.sha256 + " " + encodedName(r.file.name, true) + "\n";
}

std::optional<Receipt> parseReceiptLine(const std::string& line) {
    std::vector<std::string_view> words;
    const std::string_view text = line;
    for (size_t at = 0; at < text.size();) {
        // At the last word find() gives npos, cut here to the end of the text. Two blanks in a row
        // make an empty word, so a line otherwise right comes to seven words and fails the count
        // below.
        const size_t blank = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    Receipt r;
    int node = 0;
    if (words.size() != 6 || !readWholeNumber(words[0], r.receivedMs) || !readWholeNumber(words[1], node) ||
        !readWholeNumber(words[2], r.file.size) || !readWholeNumber(words[3], r.file.modified) || !isSha256(words[4]) ||
        words[5].empty()) {
        return std::nullopt;
    }
    // Checked as a number above but kept as written, so that receiptLine() gives it back
    // unchanged.
    r.file.node = std::string(words[1]);
    r.sha256 = std::string(words[4]);
    r.file.name = decodedName(words[5]);
    return r;
}

ReceiveHistory::ReceiveHistory(platform::DriverFileSystem& files, const std::string& in)
    : files_(files), path_(storeFolder(in) + "/history") {}

std::vector<std::string> ReceiveHistory::lines() {
    std::vector<std::string> all;
    // When readWhole() gives nothing, the history counts as empty.
    std::istringstream in(files_.readWhole(path_).value_or(""));
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

std::optional<Receipt> ReceiveHistory::firstReceiptOf(const Announced& file, const std::string& sha256) {
    for (const std::string& line : lines()) {
        const std::optional<Receipt> r = parseReceiptLine(line);
        if (r && r->file == file && r->sha256 == sha256) return r;
    }
    return std::nullopt;
}

bool ReceiveHistory::add(const Receipt& receipt) { return files_.append(path_, receiptLine(receipt)); }

void ReceiveHistory::prune(int64_t oldestMs) {
    const std::vector<std::string> all = lines();
    std::vector<std::string> kept;
    for (const std::string& line : all) {
        const std::optional<Receipt> r = parseReceiptLine(line);
        if (r && r->receivedMs >= oldestMs) kept.push_back(line);
    }
    // New lines are appended, so the front holds those added first: of 20005 kept, the first 5 go.
    if (kept.size() > mostReceipts) kept.erase(kept.begin(), kept.end() - long(mostReceipts));
    // Lines are only left out above, never altered, so an equal count means an unchanged file and
    // spares the rewrite.
    if (kept.size() == all.size()) return;
    std::string text;
    for (const std::string& line : kept) text += line + "\n";
    try {
        files_.rewriteText(path_, text);
    } catch (const platform::Failure&) {
        // Kept as it was: only longer than it need be.
    }
}

size_t ReceiveHistory::receipts() {
    size_t readable = 0;
    for (const std::string& line : lines()) readable += parseReceiptLine(line) ? 1 : 0;
    return readable;
}

std::vector<size_t> ReceiveHistory::damagedLines() {
    std::vector<size_t> damaged;
    const std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
        // An empty line has no words and so counts as damaged.
        if (!parseReceiptLine(all[i])) damaged.push_back(i + 1);
    }
    return damaged;
}

}  // namespace tolvex
