#pragma once
// The door's clock held by the test, through libfaketime: the door reads the
// time from a file that only the test changes, so every countdown and time
// limit of the door stands still until the test moves the clock on, however
// slowly a loaded machine runs the test. The wall clock and the monotonic
// clock both stand still and move together. The door's children (its
// protocol driver) inherit the preload, and with it the same clock.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "tests/door_harness_for_tests.h"

namespace e2e {

class DoorClock {
public:
    // The clock stands at `start` (local time, "YYYY-MM-DD hh:mm:ss") in the
    // file `file`, which the test's scratch folder holds.
    DoorClock(fs::path file, const std::string& start) : DoorClock(std::move(file), localTime(start)) {}
    // The clock stands at `start`, in seconds since 1970: a moment that a
    // local time may not name alone (the hour that comes twice in autumn).
    DoorClock(fs::path file, std::time_t start) : file_(std::move(file)), now_(start) { write(); }

    // What the door's environment needs for the clock, merged into `into`.
    std::map<std::string, std::optional<std::string>> environment(
        std::map<std::string, std::optional<std::string>> into = {}) const {
        into["LD_PRELOAD"] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
        into["FAKETIME_TIMESTAMP_FILE"] = file_.string();
        into["FAKETIME_NO_CACHE"] = "1";   // the file is read again at every look at the clock
        into["FAKETIME_DONT_RESET"] = "1"; // the children keep the same clock
        into["FAKETIME_FMT"] = "%s";       // the file holds seconds since 1970
        into["FAKETIME"] = std::nullopt;
        into["FAKETIME_DONT_FAKE_MONOTONIC"] = std::nullopt;  // durations stand still too
        // The preload comes before the sanitizers' runtime.
        auto& sanitizer = into["ASAN_OPTIONS"];
        sanitizer = (sanitizer ? *sanitizer + ":" : "") + "verify_asan_link_order=0";
        return into;
    }

    // Where the clock stands, in seconds since 1970.
    std::time_t now() const { return now_; }

    // Moves the clock on by `seconds` at once; it stands still again there.
    void advance(std::chrono::seconds seconds) {
        now_ += seconds.count();
        write();
    }

    // Moves the clock on only while the door sleeps in the kernel, waiting for
    // input or its next due event: its next pass then sees the new time from
    // its first look at the clock on, as it would after a long quiet spell,
    // and never half-way through a pass (where a later check would see the
    // step that an earlier one missed).
    void advanceWhileWaiting(pid_t door, std::chrono::seconds seconds) {
        for (bool done = false; !done;) {
            kill(door, SIGSTOP);
            while (stateOf(door) != 'T' && stateOf(door) != 0) usleep(1000);
            done = sleepsInAWait(door) || stateOf(door) == 0;
            if (done) advance(seconds);
            kill(door, SIGCONT);
            if (!done) usleep(1000);
        }
    }

private:
    static std::time_t localTime(const std::string& text) {
        std::tm at{};
        strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &at);
        at.tm_isdst = -1;
        return std::mktime(&at);
    }
    static char stateOf(pid_t pid) {
        std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
        std::string field;
        stat >> field;                                // pid
        std::getline(stat, field, ')');               // (name)
        char state = 0;
        stat >> state;
        return state;
    }
    // The door's main thread sits in its wait for the next event: the one
    // ppoll of its waiter. Its other waits (poll for a line or a terminal
    // that takes output, for a program to end) lie in the middle of a pass,
    // where a step of the clock would reach one check of the pass and not
    // one before it.
    static bool sleepsInAWait(pid_t pid) {
        std::istringstream call(readFile("/proc/" + std::to_string(pid) + "/syscall"));
        long number = -1;
        call >> number;
        return number == 271L /*ppoll*/;
    }

    void write() const {
        // A new file renamed into place: the door never reads half of it.
        const fs::path next = file_.string() + ".next";
        writeFile(next, std::to_string(now_) + "\n");
        fs::rename(next, file_);
    }

    fs::path file_;
    std::time_t now_ = 0;
};

}  // namespace e2e
