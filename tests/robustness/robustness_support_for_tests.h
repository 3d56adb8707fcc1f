#pragma once
// What the robustness tests share: a node of the real-BBS fixtures started as
// its BBS would start it, every file of a folder tree, and the error log's
// lines.
#include <regex>
#include <string>
#include <vector>

#include "tests/node_setup_for_tests.h"

namespace e2e {

// Every regular file under `folder`, by its path relative to it.
inline std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
    return files;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// How often `what` stands in `text`.
inline size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// One entry of VANTRY.ERR, whole, with its CR LF (getline took the LF).
inline bool isErrorLogLine(const std::string& line, int code, int location) {
    const std::regex entry("Vantry: ERROR #  " + std::to_string(code) + "  in Line " + std::to_string(location) +
                           "  ON \\d\\d-\\d\\d-\\d{4} AT \\d\\d:\\d\\d:\\d\\d\r");
    return std::regex_match(line, entry);
}

// The clock and the preload a door under faketime needs.
inline std::map<std::string, std::optional<std::string>> fakedClock(const std::string& faketime) {
    return {{"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
            {"FAKETIME", faketime},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

// A node of the real-BBS fixtures, copied into a scratch folder: drive C: is
// its input/ folder and both ports are the session's line.
struct FixtureNode {
    explicit FixtureNode(const std::string& fixture) {
        scratch.copyIn(std::string(TOLVEX_FIXTURES_DIR) + "/real-bbs/" + fixture, "bbs");
    }
    void start(CallerSession& session) const {
        auto environment = fakedClock("@2026-12-20 14:40:00");
        environment["DRIVE_C"] = drive.string();
        environment["COM1"] = session.line().slavePath();
        environment["COM2"] = session.line().slavePath();
        session.startDoor(folder, {"door.cfg"}, environment);
    }

    ScratchDirectory scratch;
    fs::path folder = scratch.path() / "bbs";
    fs::path drive = folder / "input";
};

}  // namespace e2e
