#pragma once
// The lines of TOLVEX.LOG taken apart: the level mark, the day, month and
// time, and the event (the process id left out).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/door_harness_for_tests.h"

namespace e2e {

struct SessionLogLine {
    char level = 0;
    std::string stamp;  // "20 Dec 10:00:04"
    std::string event;
};

// Every line, each checked for the form they all share.
inline std::vector<SessionLogLine> sessionLogLines(const fs::path& log) {
    std::vector<SessionLogLine> lines;
    std::istringstream text(readFile(log));
    const std::regex form(R"(^([-+?!]) (\d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d) \[\d+\] (.*)\r$)");
    for (std::string line; std::getline(text, line);) {
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(line, parts, form)) << line;
        if (parts.size() == 4) lines.push_back({parts[1].str()[0], parts[2].str(), parts[3].str()});
    }
    return lines;
}

}  // namespace e2e
