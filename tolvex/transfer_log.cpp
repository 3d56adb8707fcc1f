#include "tolvex/transfer_log.h"

#include <fstream>
#include <sstream>

namespace tolvex {

std::string formatLogLine(const TransferLogEntry& e) {
    std::ostringstream line;
    line << e.status << ' ' << e.bytes << ' ' << e.bitsPerSecond << " bps " << e.charactersPerSecond << " cps "
         << e.errors << " errors " << e.flows << ' ' << e.blockSize << ' ' << e.path << ' ' << e.serial;
    return line.str();
}

namespace {

bool toNumber(const std::string& word, int64_t& out) {
    if (word.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoll(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

}  // namespace

std::optional<TransferLogEntry> parseLogLine(const std::string& line) {
    struct Word {
        size_t start, end;
    };
    std::vector<Word> at;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        at.push_back({start, i});
    }
    auto word = [&](size_t n) { return line.substr(at[n].start, at[n].end - at[n].start); };
    if (at.size() < 12 || word(0).size() != 1 || word(3) != "bps" || word(5) != "cps" || word(7) != "errors") {
        return std::nullopt;
    }
    TransferLogEntry e;
    e.status = line[at[0].start];
    if (!toNumber(word(1), e.bytes) || !toNumber(word(2), e.bitsPerSecond) ||
        !toNumber(word(4), e.charactersPerSecond) || !toNumber(word(6), e.errors) || !toNumber(word(8), e.flows) ||
        !toNumber(word(9), e.blockSize) || !toNumber(word(at.size() - 1), e.serial)) {
        return std::nullopt;
    }
    // The path may hold blanks: it is everything between the block size and
    // the serial number.
    const size_t pathEnd = at[at.size() - 2].end;
    e.path = line.substr(at[10].start, pathEnd - at[10].start);
    return e;
}

std::optional<std::vector<TransferLogEntry>> readTransferLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<TransferLogEntry> entries;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto entry = parseLogLine(line)) entries.push_back(*entry);
    }
    return entries;
}

bool countsAsSent(const TransferLogEntry& entry) {
    return entry.status != 'E' && entry.status != 'L' && entry.status != 's' && entry.bytes > 0;
}

}  // namespace tolvex
