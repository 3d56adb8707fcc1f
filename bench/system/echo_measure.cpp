// A caller's byte in chat and its echo, beside the same byte sent round a
// bare pseudo-terminal by the smallest echoing program.
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

// The row labels in measureEcho spell out this number, so the two must change together.
constexpr int samples = 2000;
// Chat lines end before they reach the wrap column.
constexpr int lineLength = 60;

void echoForever(int fd) {
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        poll(&p, 1, -1);
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read that brings nothing goes back to poll; only a failed or short write ends the
        // loop.
        if (n > 0 && write(fd, buffer, size_t(n)) != n) return;
    }
}

std::vector<double> bareRoundTrips() {
    Pty pty;
    // Raw mode turns off the terminal's own echo and line buffering; otherwise the kernel would
    // answer in place of the echoing program.
    makeRaw(pty.slave());
    const ForkedLoop echoer(echoForever, pty.slave());
    std::vector<double> sample;
    for (int i = 0; i < samples; ++i) {
        const char byte = echoLetters[i % std::strlen(echoLetters)];
        const int64_t sent = nowNs();
        if (write(pty.master(), &byte, 1) != 1) throw std::runtime_error("bare pty write failed");
        pollfd p{pty.master(), POLLIN, 0};
        char back = 0;
        // One byte is under way at a time, and neighbouring letters differ, so a stale byte cannot
        // pass for this one. EAGAIN only means that nothing has come yet.
        while (back != byte) {
            poll(&p, 1, 1000);
            if (read(pty.master(), &back, 1) < 0 && errno != EAGAIN) throw std::runtime_error("bare pty read failed");
        }
        sample.push_back(double(nowNs() - sent));
    }
    return sample;
}

std::vector<double> chatEchoes(DoorRun& run, int count, int lineLengthSoFar) {
    std::vector<double> sample;
    for (int i = 0; i < count; ++i) {
        sample.push_back(double(echoOnce(run, echoLetters[i % std::strlen(echoLetters)])));
        // The count runs on and is taken modulo 60, so a return follows letters 60, 120 and so on,
        // 33 times in 2000. Its echo is awaited but not sampled.
        if (++lineLengthSoFar % lineLength == 0) echoOnce(run, '\r');
    }
    return sample;
}

}  // namespace

void measureEcho(const Setup& setup, Table& table) {
    MenuSession session(setup);
    DoorRun& run = session.run;
    openChat({&run}, 30);
    std::vector<double> door = chatEchoes(run, samples, 0);
    std::vector<double> bare = bareRoundTrips();
    const double doorMedian = percentile(door, 0.5), doorP99 = percentile(door, 0.99);
    const double bareMedian = percentile(bare, 0.5), bareP99 = percentile(bare, 0.99);
    table.add({"2 chat echo, median of 2000", microseconds(doorMedian), "bare pty round trip " + microseconds(bareMedian),
               fixed(doorMedian / bareMedian, 1) + "x bare", "", true});
    // Times are in nanoseconds, so 2e6 is 2 ms. Both limits must hold: a bare p99 of 0.1 ms allows
    // the door 1 ms, while one of 0.5 ms still leaves it under 2 ms.
    table.add({"2 chat echo, 99th percentile", microseconds(doorP99), "bare pty round trip " + microseconds(bareP99),
               fixed(doorP99 / bareP99, 1) + "x bare", "< 2 ms and <= 10x bare",
               doorP99 < 2e6 && doorP99 <= 10 * bareP99});
}

}  // namespace bench
