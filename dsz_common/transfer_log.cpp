/*
 * Turns a transfer log entry into its line of text and back. A line has a fixed head, a path that
 * may hold blanks, the serial number, and then optional KEY=VALUE words; formatLogLine() and
 * parseLogLine() both go through the trailingWords table for those, so the two stay in step.
 * Parsing works from both ends: the head by position from the front, the extra words and the
 * serial number from the back, and the path is what remains between.
 */
#include "dsz_common/transfer_log.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/real_file_system.h"

namespace tolvex {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Control bytes and "%" as %XX, and blanks too where the name must stay one
// word: no name can end a line or a word early.
std::string encodedName(const std::string& name, bool blanksToo) {
    std::string text;
    for (const char c : name) {
        // char may be signed; without the cast a byte such as 0xe9 could be negative, count as
        // below ' ' and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == '%' || byte == 0x7f || (blanksToo && byte == ' ')) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", unsigned(byte));
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

std::string decodedName(std::string_view text) {
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        // "%41" becomes "A"; a "%" without two hex digits after it, as in "100%", stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            name += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            name += text[i];
        }
    }
    return name;
}

namespace {

bool toNumber(std::string_view word, int64_t& out) {
    if (word.empty()) return false;
    size_t used = 0;
    try {
        // stoll() stops at the first character that does not fit, and throws when nothing fits or
        // the value is out of range. The check below makes "12x" fail, with 2 of 3 characters
        // used.
        out = std::stoll(std::string(word), &used);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

// The words after the serial number: a name or a number each.
struct TrailingWord {
    // Exactly one of name and number is set in each entry; the other is null, which tells how the
    // value is written and read.
    std::string_view key;
    std::string TransferLogEntry::*name;
    int64_t TransferLogEntry::*number;
};

// The order here is the order in which formatLogLine() writes the words.
constexpr TrailingWord trailingWords[] = {
    {.key = "sent", .name = &TransferLogEntry::sentName, .number = nullptr},
    {.key = "began", .name = nullptr, .number = &TransferLogEntry::beganMs},
    {.key = "ended", .name = nullptr, .number = &TransferLogEntry::endedMs},
    {.key = "size", .name = nullptr, .number = &TransferLogEntry::announcedSize},
    {.key = "reason", .name = &TransferLogEntry::reason, .number = nullptr},
    {.key = "free", .name = nullptr, .number = &TransferLogEntry::freeKilobytes},
    {.key = "floor", .name = nullptr, .number = &TransferLogEntry::floorKilobytes},
    {.key = "dupe", .name = nullptr, .number = &TransferLogEntry::firstReceivedMs},
    {.key = "resumed", .name = nullptr, .number = &TransferLogEntry::resumedFrom},
    {.key = "kept", .name = nullptr, .number = &TransferLogEntry::keptBytes},
    {.key = "dropped", .name = nullptr, .number = &TransferLogEntry::droppedBytes},
    {.key = "because", .name = &TransferLogEntry::droppedBecause, .number = nullptr},
};

// KEY=VALUE with a key of lower-case letters. A line without such words ends
// in its serial number, so a word of this form at the end is always one of
// them, known or not.
std::optional<std::pair<std::string_view, std::string_view>> splitTrailing(std::string_view word) {
    const size_t mark = word.find('=');
    if (mark == 0 || mark == std::string_view::npos) return std::nullopt;
    for (const char c : word.substr(0, mark)) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return std::pair{word.substr(0, mark), word.substr(mark + 1)};
}

void takeTrailing(TransferLogEntry& e, std::string_view key, std::string_view value) {
    for (const TrailingWord& w : trailingWords) {
        // A key not in the table changes nothing, so a line with unknown words still reads.
        if (w.key != key) continue;
        if (w.name) e.*w.name = decodedName(value);
        // toNumber() may have stored the 12 of "12x" before failing, so the field is set back to
        // 0, which stands for none.
        if (w.number && !toNumber(value, e.*w.number)) e.*w.number = 0;
    }
}

}  // namespace

std::string formatLogLine(const TransferLogEntry& e) {
    std::ostringstream line;
    line << e.status << ' ' << e.bytes << ' ' << e.bitsPerSecond << " bps " << e.charactersPerSecond << " cps "
         << e.errors << " errors " << e.flows << ' ' << e.blockSize << ' ' << encodedName(e.path, false) << ' '
         << e.serial;
    for (const TrailingWord& w : trailingWords) {
        if (w.name && !(e.*w.name).empty()) line << ' ' << w.key << '=' << encodedName(e.*w.name, true);
        if (w.number && e.*w.number != 0) line << ' ' << w.key << '=' << e.*w.number;
    }
    return line.str();
}

std::optional<TransferLogEntry> parseLogLine(const std::string& line) {
    std::vector<std::string_view> words;
    const std::string_view text = line;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        words.push_back(text.substr(start, i - start));
    }
    // Counts from the end and stops at the first word not of the form, which in a full line is the
    // serial number. Going from the front could take a part of the path such as "a=b" for one.
    size_t trailing = 0;
    while (trailing < words.size() && splitTrailing(words[words.size() - 1 - trailing])) ++trailing;
    const size_t count = words.size() - trailing;
    // Ten words before the path, at least one of path, and the serial number make 12.
    if (count < 12 || words[0].size() != 1 || words[3] != "bps" || words[5] != "cps" || words[7] != "errors") {
        return std::nullopt;
    }
    TransferLogEntry e;
    e.status = words[0][0];
    if (!toNumber(words[1], e.bytes) || !toNumber(words[2], e.bitsPerSecond) ||
        !toNumber(words[4], e.charactersPerSecond) || !toNumber(words[6], e.errors) || !toNumber(words[8], e.flows) ||
        !toNumber(words[9], e.blockSize) || !toNumber(words[count - 1], e.serial)) {
        return std::nullopt;
    }
    // The path may hold blanks: it is everything between the block size and
    // the serial number.
    const char* pathStart = words[10].data();
    // The views point into `line`, so the path keeps the blanks between its first and last word
    // just as they were.
    const char* pathEnd = words[count - 2].data() + words[count - 2].size();
    e.path = decodedName(std::string_view(pathStart, size_t(pathEnd - pathStart)));
    for (size_t i = count; i < words.size(); ++i) {
        // Cannot be empty: the count above let in only words that split.
        const auto [key, value] = *splitTrailing(words[i]);
        takeTrailing(e, key, value);
    }
    return e;
}

std::optional<std::vector<TransferLogEntry>> readTransferLog(platform::FileSystem& files, const std::string& path) {
    const std::optional<std::string> text = files.readWhole(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::vector<TransferLogEntry> entries;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto entry = parseLogLine(line)) entries.push_back(*entry);
    }
    return entries;
}

std::optional<std::vector<TransferLogEntry>> readTransferLog(const std::string& path) {
    platform::RealFileSystem machine;
    return readTransferLog(machine, path);
}

int64_t ownCharactersPerSecond(const TransferLogEntry& e) {
    const int64_t moved = std::max<int64_t>(0, e.bytes - e.resumedFrom);
    // 5000 bytes with 2000 held before, in 1500 ms, give 3000 * 1000 / 1500 = 2000. An end at or
    // before the start counts as 1 ms, so the division is never by zero.
    return moved * 1000 / std::max<int64_t>(1, e.endedMs - e.beganMs);
}

bool wentWhole(const TransferLogEntry& entry) {
    // Case counts: only the small "s" is a skip.
    return entry.status != 'E' && entry.status != 'L' && entry.status != 's';
}

}  // namespace tolvex
