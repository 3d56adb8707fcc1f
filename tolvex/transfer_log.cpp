/*
 * Turns transfer log lines into TransferLogEntry values and back. parseLogLine() splits a line
 * into words, checks the fixed ones by position and takes the path as what lies between block size
 * and serial number. readTransferLog() feeds it a whole file and drops the lines it refuses. A
 * sender's name travels as one escaped last word, written by encodedName() and read by
 * decodedName().
 */
#include "tolvex/transfer_log.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/real_file_system.h"

namespace tolvex {

namespace {

constexpr std::string_view sentNameMark = "sent=";

// One word whatever the name holds.
std::string encodedName(const std::string& name) {
    std::string word;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Blanks and tabs would split the word and '%' opens an escape, so "100%.txt" is written
        // as "100%25.txt". Without the unsigned cast, bytes from 0x80 up could be negative and
        // pass as control characters.
        if (byte <= ' ' || byte == '%' || byte == 0x7f) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", unsigned(byte));
            word += escape;
        } else {
            word += c;
        }
    }
    return word;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decodedName(std::string_view word) {
    std::string name;
    for (size_t i = 0; i < word.size(); ++i) {
        // Both digits must lie inside the word before they are looked at. A '%' without two hex
        // digits after it is kept as it stands, so "5%" stays "5%", while "%41" gives 4 * 16 + 1 =
        // 65, the letter A.
        if (word[i] == '%' && i + 2 < word.size() && hexValue(word[i + 1]) >= 0 && hexValue(word[i + 2]) >= 0) {
            name += char(hexValue(word[i + 1]) * 16 + hexValue(word[i + 2]));
            i += 2;
        } else {
            name += word[i];
        }
    }
    return name;
}

}  // namespace

// The path is written unescaped, blanks included, and no line end is added; that is left to the
// caller.
std::string formatLogLine(const TransferLogEntry& e) {
    std::ostringstream line;
    line << e.status << ' ' << e.bytes << ' ' << e.bitsPerSecond << " bps " << e.charactersPerSecond << " cps "
         << e.errors << " errors " << e.flows << ' ' << e.blockSize << ' ' << e.path << ' ' << e.serial;
    if (!e.sentName.empty()) line << ' ' << sentNameMark << encodedName(e.sentName);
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
    // stoll() stops at the first character that is no digit, so "12x" would pass as 12 without
    // this comparison. Words out of range throw and are refused above.
    return used == word.size();
}

}  // namespace

std::optional<TransferLogEntry> parseLogLine(const std::string& line) {
    struct Word {
        size_t start, end;
    };
    // Offsets are kept instead of copies, so that the path can later be cut from the line in one
    // piece.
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
    // The sender's name comes after the serial number, which is a number:
    // a path that merely ends in such a word keeps it.
    std::string sentName;
    int64_t serialBefore = 0;
    // A plain line has at least 12 words, so one with a sender's name has at least 13. Removing
    // that word puts the serial number last again for the checks below.
    if (at.size() > 12 && word(at.size() - 1).starts_with(sentNameMark) && toNumber(word(at.size() - 2), serialBefore)) {
        sentName = decodedName(word(at.size() - 1).substr(sentNameMark.size()));
        at.pop_back();
    }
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
    // Taken from the line itself, so double blanks inside a path survive.
    e.path = line.substr(at[10].start, pathEnd - at[10].start);
    e.sentName = sentName;
    return e;
}

std::optional<std::vector<TransferLogEntry>> readTransferLog(platform::FileSystem& files, const std::string& path) {
    const std::optional<std::string> text = files.readWhole(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::vector<TransferLogEntry> entries;
    for (std::string line; std::getline(in, line);) {
        // A '\r' left from a CRLF line would stick to the serial number, and toNumber() would
        // refuse the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto entry = parseLogLine(line)) entries.push_back(*entry);
    }
    return entries;
}

std::optional<std::vector<TransferLogEntry>> readTransferLog(const std::string& path) {
    platform::RealFileSystem machine;
    return readTransferLog(machine, path);
}

bool countsAsSent(const TransferLogEntry& entry) {
    // Every other letter counts, so a capital 'S' is sent while a small 's' is skipped.
    return entry.status != 'E' && entry.status != 'L' && entry.status != 's' && entry.bytes > 0;
}

}  // namespace tolvex
