/*
 * Turns the text of the session log into dated lines and takes the fields out of their events.
 * parseLog keeps the lines that have the log's shape, then fills in the year, which most lines
 * lack: first forward from the sessions that state one, then back to the lines before them. The
 * event readers work on one line's event and share a cursor, `at`, which each successful step
 * moves on; the first step that does not fit ends the reading with nothing.
 */
#include "tolvex/log_reader.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "tolvex/log_names.h"

namespace tolvex {

namespace {

constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view yearWords = ", year ";

int monthNumber(std::string_view name) {
    for (int m = 0; m < 12; ++m) {
        if (name == monthNames[m]) return m + 1;
    }
    return 0;
}

bool digitsAt(const std::string& text, size_t at, size_t count) {
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// The caller must have checked the place with digitsAt first, as stoi throws on text that is no
// number.
int numberAt(const std::string& text, size_t at, size_t count) { return std::stoi(text.substr(at, count)); }

// "L DD Mon HH:MM:SS [PID] EVENT", the line end taken off.
std::optional<LogLine> parseLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    constexpr size_t eventStart = 19;  // after "L DD Mon HH:MM:SS "
    // The three characters beyond the start are the least a line needs, one digit and "] ". The
    // size is tested first because the fixed positions after it are read unchecked.
    if (line.size() < eventStart + 3 || line[1] != ' ' || line[4] != ' ' || line[8] != ' ' || line[11] != ':' ||
        line[14] != ':' || line[17] != ' ' || line[18] != '[' || !digitsAt(line, 2, 2) || !digitsAt(line, 9, 2) ||
        !digitsAt(line, 12, 2) || !digitsAt(line, 15, 2)) {
        return std::nullopt;
    }
    const size_t close = line.find("] ", eventStart);
    // At most nine digits are let through, so the stol below cannot overflow even where long has
    // 32 bits.
    if (close == std::string::npos || close == eventStart || close - eventStart > 9 ||
        !digitsAt(line, eventStart, close - eventStart)) {
        return std::nullopt;
    }
    LogLine parsed;
    parsed.when.year = 0;  // not known yet: the log's lines tell it together
    parsed.level = line[0];
    parsed.when.month = monthNumber(std::string_view(line).substr(5, 3));
    // Month 0 means the name is unknown. The line is dropped here, which lets the date arithmetic
    // rely on a month from 1 to 12.
    if (parsed.when.month == 0) return std::nullopt;
    parsed.when.day = numberAt(line, 2, 2);
    parsed.when.hour = numberAt(line, 9, 2);
    parsed.when.minute = numberAt(line, 12, 2);
    parsed.when.second = numberAt(line, 15, 2);
    parsed.pid = std::stol(line.substr(eventStart, close - eventStart));
    parsed.event = line.substr(close + 2);
    return parsed;
}

// The year a session's first line gives; 0 for any other line.
int yearGiven(const LogLine& line) {
    // The size is checked before the subtraction below, which would otherwise wrap round for a
    // short event.
    if (!line.event.starts_with("session: ") || line.event.size() < yearWords.size() + 4) return 0;
    const size_t at = line.event.size() - 4;
    if (line.event.compare(at - yearWords.size(), yearWords.size(), yearWords) != 0 || !digitsAt(line.event, at, 4)) {
        return 0;
    }
    return numberAt(line.event, at, 4);
}

// Years forward from every line that gives one: a process's lines from
// its session's year, the others from the lines before them.
void yearsForward(std::vector<LogLine>& lines) {
    struct Start {
        int year;
        int month;
    };
    // The latest session under each process number. A number used again by a later session
    // replaces the entry, so its lines take the new year.
    std::map<long, Start> sessions;
    std::optional<Start> last;
    for (LogLine& line : lines) {
        if (const int given = yearGiven(line)) {
            sessions[line.pid] = {given, line.when.month};
            line.when.year = given;
        } else if (const auto session = sessions.find(line.pid); session != sessions.end()) {
            // A month smaller than the session's means the new year came in between: a session
            // begun in December 2024 puts its January line in 2025. This allows for one turn of
            // the year per session.
            line.when.year = session->second.year + (line.when.month < session->second.month ? 1 : 0);
        } else if (last) {
            line.when.year = last->year + (line.when.month < last->month ? 1 : 0);
        }
        // Lines of several processes may be mixed, so the line just dated is the reference for the
        // next one that has no session of its own.
        if (line.when.year != 0) last = Start{line.when.year, line.when.month};
    }
}

// Years back from the first line that has one, for the lines before it.
void yearsBack(std::vector<LogLine>& lines, const LogTime& now) {
    size_t known = 0;
    while (known < lines.size() && lines[known].when.year == 0) ++known;
    // No line states a year, so the last one is taken as the newest: it gets this year, or the
    // year before if that would put it after `now`. A last line of 30 Dec read on 2 Jan 2025
    // becomes 2024.
    if (known == lines.size()) {
        if (lines.empty()) return;
        known = lines.size() - 1;
        LogTime& last = lines[known].when;
        last.year = now.year;
        if (timeKey(last) > timeKey(now)) --last.year;
    }
    // Runs from the newest undated line to the oldest, so the line after is dated already. A
    // larger month than the next line's means the year before: December ahead of January 2025 is
    // 2024.
    for (size_t i = known; i-- > 0;) {
        const LogTime& next = lines[i + 1].when;
        lines[i].when.year = next.year - (lines[i].when.month > next.month ? 1 : 0);
    }
}

// Digits from `at` as a number; `at` moves past them.
std::optional<int64_t> takeNumber(const std::string& text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && at - start < 18 && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return std::nullopt;
    return std::stoll(text.substr(start, at - start));
}

bool takeText(const std::string& text, size_t& at, std::string_view expected) {
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}

// "node N" up to the next "," or ")"; "" for "no node".
std::optional<std::string> takeNode(const std::string& text, size_t& at) {
    // Tried first and answered with an empty text, which callers can tell from the nullopt of a
    // text that does not fit.
    if (takeText(text, at, "no node")) return "";
    if (!takeText(text, at, "node ")) return std::nullopt;
    const size_t end = std::min(text.find_first_of(",)", at), text.size());
    std::string node = text.substr(at, end - at);
    at = end;
    return node;
}

}  // namespace

// For "rcvd: /in/a.pkt (12345, 3456 CPS, node 10)" and the kind "rcvd" this gives the path, 12345,
// 3456 and "10". What follows the node is not looked at.
std::optional<FileEvent> fileEvent(const std::string& event, std::string_view kind) {
    size_t at = 0;
    FileEvent file;
    if (!takeText(event, at, kind) || !takeText(event, at, ": ")) return std::nullopt;
    const std::optional<std::string> path = readLoggedName(event, at);
    if (!path || !takeText(event, at, " (")) return std::nullopt;
    const auto bytes = takeNumber(event, at);
    if (!bytes || !takeText(event, at, ", ")) return std::nullopt;
    const auto cps = takeNumber(event, at);
    if (!cps || !takeText(event, at, " CPS, ")) return std::nullopt;
    const std::optional<std::string> node = takeNode(event, at);
    if (!node) return std::nullopt;
    return FileEvent{*path, *bytes, *cps, *node};
}

std::optional<std::string> pathEvent(const std::string& event, std::string_view kind) {
    size_t at = 0;
    if (!takeText(event, at, kind) || !takeText(event, at, ": ")) return std::nullopt;
    return readLoggedName(event, at);
}

std::optional<std::string> sessionCaller(const std::string& event) {
    size_t at = 0;
    // An event that goes on without a quote is refused, because the unquoted reading would take
    // any other words after "session: " for a caller.
    if (!takeText(event, at, "session: ") || at >= event.size() || event[at] != '"') return std::nullopt;
    return readLoggedName(event, at);
}

std::optional<std::string> sessionNode(const std::string& event) {
    size_t at = 0;
    if (!takeText(event, at, "session: ") || at >= event.size() || event[at] != '"') return std::nullopt;
    if (!readLoggedName(event, at) || !takeText(event, at, ", ")) return std::nullopt;
    const std::optional<std::string> node = takeNode(event, at);
    // A session with "no node" counts as having none to tell, unlike fileEvent, which passes the
    // empty text on.
    if (!node || node->empty()) return std::nullopt;
    return node;
}

std::optional<std::string> nodeOfFileLine(const std::string& event, std::string_view kind) {
    size_t at = 0;
    if (!takeText(event, at, kind) || !takeText(event, at, ": ") || !readLoggedName(event, at) ||
        !takeText(event, at, " (")) {
        return std::nullopt;
    }
    // After the name, the door's own words: the first node there is the line's.
    for (size_t from = at; (from = event.find("node ", from)) != std::string::npos; ++from) {
        size_t node = from;
        if (from >= at + 3 && event.compare(from - 3, 3, "no ") == 0) node = from - 3;
        // A node counts only at the start of the brackets or after ", ", so in "12, 3456 CPS, node
        // 10" the answer is "10", while the same word in the middle of a phrase is passed over and
        // the search goes on.
        if (node == at || (node >= at + 2 && event.compare(node - 2, 2, ", ") == 0)) return takeNode(event, node);
    }
    return std::nullopt;
}

// Seconds since 1970 with the time taken as it stands, without a time zone. A day past the month's
// end runs on into the next month: 31 Feb 2023 has the key of 3 March.
int64_t timeKey(const LogTime& time) {
    using namespace std::chrono;
    const auto date = sys_days{std::chrono::year{time.year} / time.month / time.day};
    return int64_t(date.time_since_epoch().count()) * 86400 + (time.hour * 60 + time.minute) * 60 + time.second;
}

std::string dayText(const LogTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.year, time.month, time.day);
    return text;
}

std::string minuteText(const LogTime& time) {
    char clock[8];
    std::snprintf(clock, sizeof clock, " %02d:%02d", time.hour, time.minute);
    return dayText(time) + clock;
}

std::string yearMark(int year) { return std::string(yearWords) + std::to_string(year); }

std::vector<LogLine> parseLog(const std::string& text, const LogTime& now) {
    std::vector<LogLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Lines of another shape are dropped, and the rest keep the file's order, on which the
        // guessing of years rests.
        if (auto parsed = parseLine(line)) lines.push_back(std::move(*parsed));
    }
    // Forward must come first, since yearsBack starts at the first line that has a year by then.
    yearsForward(lines);
    yearsBack(lines, now);
    return lines;
}

std::vector<LogLine> readLog(platform::FileSystem& files, const std::string& path, const LogTime& now) {
    // A log that gives no text is read as an empty one and yields no lines, so callers cannot tell
    // the two apart.
    return parseLog(files.readWhole(path).value_or(""), now);
}

}  // namespace tolvex
