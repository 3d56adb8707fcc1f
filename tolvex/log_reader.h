#pragma once
// TOLVEX.LOG read back for the sysop's tools (tolvex/session_log.h has its
// form). A line's stamp has no year, as binkd-style logs have none; each
// session's first line ends with ", year YYYY", and a line takes the year
// of its process's session, one more when its month comes before the
// session's (a session across the year end). Lines of older logs, written
// without it, take the year of the lines around them: counted back from the
// first year the log gives, or from `currentYear` for the last line of a
// log that gives none, a year less wherever the month goes back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tolvex {

struct LogTime {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Seconds since 1970 as if the time were UTC: for order and periods.
    int64_t key() const;
    std::string dayText() const;  // YYYY-MM-DD
    std::string text() const;     // YYYY-MM-DD HH:MM
};

struct LogLine {
    char level = '+';
    LogTime when;
    long pid = 0;
    std::string event;
};

// The text of a session's first line that gives the year: ", year YYYY".
std::string yearMark(int year);

// Every line of the log in `text` in order; what is no log line is left out.
std::vector<LogLine> parseLog(const std::string& text, int currentYear);

// The log at `path` (a regular file only: nothing waits); none when it
// cannot be read.
std::vector<LogLine> readLog(platform::FileSystem& files, const std::string& path, int currentYear);

}  // namespace tolvex
