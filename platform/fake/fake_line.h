#pragma once
// A caller's line for tests: records what the door sent and the modem-line
// actions, and plays back bytes that arrive at given fake-clock times.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/fake/fake_clock.h"
#include "platform/line.h"

namespace platform {

class FakeLine : public Line {
public:
    explicit FakeLine(FakeClock& clock) : clock_(clock) {}

    // Bytes that arrive `afterMs` from now (0: at once).
    void arrive(const std::string& bytes, int64_t afterMs = 0) {
        for (char c : bytes) incoming_.push_back({clock_.milliseconds() + afterMs, uint8_t(c)});
    }
    // The caller hangs up `afterMs` from now.
    void hangUp(int64_t afterMs = 0) { hangUpAt_ = clock_.milliseconds() + afterMs; }
    // The caller takes none of the door's output for `forMs` from now (-1:
    // never again). A send meanwhile waits in steps of a second on the fake
    // clock, asking the door's patience at each, as the real line does.
    void holdOutput(int64_t forMs = -1) {
        heldUntil_ = forMs < 0 ? INT64_MAX : clock_.milliseconds() + forMs;
    }
    bool hungUp() const { return hangUpAt_ >= 0 && clock_.milliseconds() >= hangUpAt_; }
    // The earliest fake time at which something happens on the line; -1 none.
    int64_t nextEventAt() const {
        int64_t next = incoming_.empty() ? -1 : incoming_.front().at;
        if (hangUpAt_ >= 0 && (next < 0 || hangUpAt_ < next)) next = hangUpAt_;
        return next;
    }

    std::string sent;                 // every byte sent, in order
    std::vector<std::string> actions; // "open 1 direct", "close", "dtr 0", "purge"...
    int kernelLooks = 0;              // inputWaiting calls: each costs the real line a system call
    int16_t fossilAnswer = 6484;      // what openPort answers for the FOSSIL choice
    bool failOpen = false;            // openPort raises the device failure
    bool dtrLine = true;              // false: handed over without modem lines (a socket, a pty)

    std::optional<int16_t> openPort(const PortRequest& request) override {
        static const char* const driverNames[] = {" direct", " fossil", " inherited"};
        const bool inherited = request.driver == PortDriver::inherited;
        actions.push_back("open " + std::to_string(request.port) + driverNames[int(request.driver)] +
                          (inherited ? std::string(" ").append(std::to_string(request.descriptor)) : "") +
                          (usesTelnet() ? " telnet" : ""));
        if (request.port == 0) return std::nullopt;
        if (failOpen) throw Failure{error::deviceUnavailable};
        open_ = true;
        if (request.driver == PortDriver::fossil) return fossilAnswer;
        return std::nullopt;
    }
    void closePort() override {
        actions.push_back("close");
        open_ = false;
    }
    void purgeInput() override {
        actions.push_back("purge");
        while (!incoming_.empty() && incoming_.front().at <= clock_.milliseconds()) incoming_.pop_front();
    }
    bool inputWaiting() override {
        ++kernelLooks;
        if (!open_) return false;
        if (hungUp()) {
            raiseCarrierEvent();
            return false;
        }
        return !incoming_.empty() && incoming_.front().at <= clock_.milliseconds();
    }
    // Every byte that has arrived counts as taken in already.
    bool hasBufferedInput() const override {
        return open_ && !incoming_.empty() && incoming_.front().at <= clock_.milliseconds();
    }
    uint8_t readByte() override {
        if (!open_ || incoming_.empty() || incoming_.front().at > clock_.milliseconds()) return 0;
        const uint8_t b = incoming_.front().byte;
        incoming_.pop_front();
        return b;
    }
    bool noCarrier() override { return open_ && hungUp(); }
    void setDtr(bool on) override { actions.push_back(on ? "dtr 1" : "dtr 0"); }
    bool hangsUpByDtr() const override { return open_ && dtrLine; }
    void sendText(std::string_view text) override {
        if (!open_) return;
        for (bool first = true; !hungUp() && clock_.milliseconds() < heldUntil_; first = false) {
            if (!patientWithHeldOutput(first)) hangUp();
            if (!hungUp()) clock_.advance(std::chrono::milliseconds(1000));
        }
        if (hungUp()) {
            raiseCarrierEvent();
            return;
        }
        sent.append(text);
    }
    bool isOpen() const override { return open_; }
    int pollDescriptor() const override { return -1; }
    int beginChildUse() override {
        actions.push_back("child begin");
        return -1;
    }
    void endChildUse() override { actions.push_back("child end"); }

private:
    struct Arrival {
        int64_t at;
        uint8_t byte;
    };
    FakeClock& clock_;
    std::deque<Arrival> incoming_;
    int64_t hangUpAt_ = -1;
    int64_t heldUntil_ = -1;
    bool open_ = false;
};

}  // namespace platform
