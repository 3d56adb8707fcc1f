#pragma once
// The door's clock held by the test, through libfaketime: the door reads the
// time from a file that only the test changes, so every countdown and time
// limit of the door stands still until the test moves the clock on, however
// slowly a loaded machine runs the test. The wall clock and the monotonic
// clock both stand still and move together. The door's children (its
// protocol driver) inherit the preload, and with it the same clock.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/door_harness.h"

namespace e2e {

class DoorClock {
public:
    // The clock stands at `start` (local time, "YYYY-MM-DD hh:mm:ss") in the
    // file `file`, which the test's scratch folder holds.
    DoorClock(fs::path file, const std::string& start) : file_(std::move(file)) {
        std::tm at{};
        strptime(start.c_str(), "%Y-%m-%d %H:%M:%S", &at);
        at.tm_isdst = -1;
        now_ = std::mktime(&at);
        write();
    }

    // What the door's environment needs for the clock, merged into `into`.
    std::map<std::string, std::optional<std::string>> environment(
        std::map<std::string, std::optional<std::string>> into = {}) const {
        into["LD_PRELOAD"] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
        into["FAKETIME_TIMESTAMP_FILE"] = file_.string();
        into["FAKETIME_NO_CACHE"] = "1";   // the file is read again at every look at the clock
        into["FAKETIME_DONT_RESET"] = "1"; // the children keep the same clock
        into["FAKETIME"] = std::nullopt;
        into["FAKETIME_DONT_FAKE_MONOTONIC"] = std::nullopt;  // durations stand still too
        // The preload comes before the sanitizers' runtime.
        auto& sanitizer = into["ASAN_OPTIONS"];
        sanitizer = (sanitizer ? *sanitizer + ":" : "") + "verify_asan_link_order=0";
        return into;
    }

    // Moves the clock on by `seconds` at once; it stands still again there.
    void advance(std::chrono::seconds seconds) {
        now_ += seconds.count();
        write();
    }

private:
    void write() const {
        std::tm local{};
        localtime_r(&now_, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S\n", &local);
        // A new file renamed into place: the door never reads half of it.
        const fs::path next = file_.string() + ".next";
        writeFile(next, text);
        fs::rename(next, file_);
    }

    fs::path file_;
    std::time_t now_ = 0;
};

}  // namespace e2e
