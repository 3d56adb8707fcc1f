#pragma once
// TOLVEX.LOG read back for the sysop's tools (tolvex/session_log.h has its
// form). A line's stamp has no year, as binkd-style logs have none; each
// session's first line ends with ", year YYYY", and a line takes the year
// of its process's session, one more when its month comes before the
// session's (a session across the year end). Lines of older logs, written
// without it, take the year of the lines around them: counted back from the
// first year the log gives, or for a log that gives none from its last
// line, taken as the last time that day and month came before `now`, a
// year less wherever the month goes back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace tolvex {

// A log line's time: local, as the clock gives it.
using LogTime = platform::LocalTime;

// Seconds since 1970 as if the time were UTC: for order and periods.
int64_t timeKey(const LogTime& time);
std::string dayText(const LogTime& time);     // YYYY-MM-DD
std::string minuteText(const LogTime& time);  // YYYY-MM-DD HH:MM

struct LogLine {
    char level = '+';
    LogTime when;
    long pid = 0;
    std::string event;
};

// What a file's line says: "rcvd: PATH (BYTES, CPS CPS, node N...",
// "sent: ..." and the like.
struct FileEvent {
    std::string path;
    int64_t bytes = 0;
    int64_t charactersPerSecond = 0;
    std::string node;  // "" for "no node"
};
// The file of a line `KIND: PATH (BYTES, CPS CPS, node N...`; nothing for
// any other line.
std::optional<FileEvent> fileEvent(const std::string& event, std::string_view kind);
// The path of a line `KIND: PATH (...` or `KIND: PATH`.
std::optional<std::string> pathEvent(const std::string& event, std::string_view kind);
// The node a session's first line names, the account's; nothing for a
// session without one or another line.
std::optional<std::string> sessionNode(const std::string& event);
// The caller's name on a session's first line.
std::optional<std::string> sessionCaller(const std::string& event);
// The node of a line `KIND: PATH (..., node N...)` whatever its other
// fields ("rcvd failed:", "dupe:"); "" for "no node".
std::optional<std::string> nodeOfFileLine(const std::string& event, std::string_view kind);

// The text of a session's first line that gives the year: ", year YYYY".
std::string yearMark(int year);

// Every line of the log in `text` in order; what is no log line is left out.
std::vector<LogLine> parseLog(const std::string& text, const LogTime& now);

// The log at `path` (a regular file only: nothing waits); none when it
// cannot be read.
std::vector<LogLine> readLog(platform::FileSystem& files, const std::string& path, const LogTime& now);

}  // namespace tolvex
