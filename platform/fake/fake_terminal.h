#pragma once
// A sysop's terminal for tests: records the bytes the console wrote and plays
// back key bytes that arrive at given fake-clock times.
#include <deque>
#include <string>

#include "platform/fake/fake_clock.h"
#include "platform/terminal.h"

namespace platform {

class FakeTerminal : public Terminal {
public:
    explicit FakeTerminal(FakeClock& clock, bool utf8 = true) : clock_(clock), utf8_(utf8) {}

    // Key bytes (as a terminal sends them) that arrive `afterMs` from now.
    void type(const std::string& bytes, int64_t afterMs = 0) {
        keys_.push_back({clock_.milliseconds() + afterMs, bytes});
    }
    int64_t nextEventAt() const { return keys_.empty() ? -1 : keys_.front().at; }

    std::string written;  // everything the console wrote
    int writes = 0;       // in how many writes
    bool raw = false;

    void write(std::string_view bytes) override {
        written.append(bytes);
        ++writes;
    }
    std::string readAvailable() override {
        std::string out;
        while (!keys_.empty() && keys_.front().at <= clock_.milliseconds()) {
            out += keys_.front().bytes;
            keys_.pop_front();
        }
        return out;
    }
    bool waitForBytes(int milliseconds) override {
        const int64_t limit = clock_.milliseconds() + milliseconds;
        if (!keys_.empty() && keys_.front().at <= limit) {
            if (keys_.front().at > clock_.milliseconds()) clock_.setMilliseconds(keys_.front().at);
            return true;
        }
        clock_.setMilliseconds(limit);
        return false;
    }
    bool utf8() const override { return utf8_; }
    int pollDescriptor() const override { return -1; }
    void enterRawMode() override { raw = true; }
    void restoreMode() override { raw = false; }

private:
    struct Keys {
        int64_t at;
        std::string bytes;
    };
    FakeClock& clock_;
    bool utf8_;
    std::deque<Keys> keys_;
};

}  // namespace platform
