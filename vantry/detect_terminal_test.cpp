/*
 * Plays detectTerminal against caller bytes that reach a simulated line at set millisecond
 * offsets, then checks the ANSI flag, the requests sent and the simulated time spent. Each request
 * opens a two-second window, so the arrival time decides which attempt finds the bytes. The
 * fixture connects a remote caller before a test body runs; the table test builds a platform and
 * door per case, so that no bytes or elapsed time carry over.
 */
#include "vantry/detect_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "session/cursor_reports.h"
#include "vantry/framework_fixture_for_tests.h"

namespace vantry {
namespace {

const std::string request = "\x1b[6n";

size_t requestsIn(const std::string& sent) {
    size_t count = 0;
    // Stepping one past a hit cannot count a request twice, because its escape byte occurs only at
    // its start.
    for (size_t at = sent.find(request); at != std::string::npos; at = sent.find(request, at + 1)) ++count;
    return count;
}

class DetectTerminalTest : public testing::FrameworkTest {
protected:
    DetectTerminalTest() { connect(); }
};

TEST_F(DetectTerminalTest, LocalSessionIsAnsiWithoutAsking) {
    door.session.localMode = 1;
    detectTerminal(door);
    EXPECT_EQ(door.session.ansiActive, -1);
    EXPECT_EQ(fake.line.sent, "");
}

TEST_F(DetectTerminalTest, AWholeCursorReportWithinAWindowIsAnAnsiAnswer) {
    const struct {
        const char* name;
        const char* bytes;  // nullptr: nothing arrives
        // Counted from the start of the case: 400 falls in the first window (0 to 2000 ms), 2500
        // and 3000 in the second.
        int64_t afterMs;
        int16_t ansiBefore;
        size_t requests;
        // Detection stores nothing but -1, so an unanswered case keeps ansiBefore, be it 0 or -1.
        int16_t ansiAfter;
    } cases[] = {
        {"answers the first request", "\x1b[12;1R", 400, 0, 1, -1},
        {"answers only the second", "\x1b[12;1R", 2500, 0, 2, -1},
        {"never answers", nullptr, 0, 0, 2, 0},
        {"never answers, drop file said ANSI", nullptr, 0, -1, 2, -1},
        {"sends bytes without a bracket", "abc\x1b", 300, 0, 2, 0},
        {"caller types a bracket", "x[", 3000, 0, 2, 0},
        {"caller types what a report begins with", "\x1b[12;", 300, 0, 2, 0},
        {"a report after keys", "ab\x1b\x1b[3;77R", 300, 0, 1, -1},
        {"a report without its column", "\x1b[12R", 300, 0, 2, 0},
    };
    for (const auto& c : cases) {
        platform::FakePlatform platform;
        Door probing(platform.services);
        // Brings along the escape text and localMode 0 from connect(), which the request needs to
        // be sent and to match.
        probing.session = door.session;
        probing.session.ansiActive = c.ansiBefore;
        platform.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        if (c.bytes) platform.line.arrive(c.bytes, c.afterMs);
        const int64_t start = platform.clock.milliseconds();

        detectTerminal(probing);

        EXPECT_EQ(requestsIn(platform.line.sent), c.requests) << c.name;
        // The total length leaves no room for anything sent besides the requests.
        EXPECT_EQ(platform.line.sent.size(), c.requests * request.size()) << c.name;
        EXPECT_EQ(probing.session.ansiActive, c.ansiAfter) << c.name;
        // The wait is not cut short by an early answer: a report at 400 ms still costs the full
        // 2000 ms.
        EXPECT_EQ(platform.clock.milliseconds() - start, int64_t(c.requests) * 2000) << c.name;
        EXPECT_FALSE(platform.line.inputWaiting()) << c.name << ": the rest of the answer is flushed";
    }
}

// A report cut off by the end of the second wait: its rest, when it comes,
// is no key either.
TEST_F(DetectTerminalTest, TheRestOfAReportCutOffByTheWaitIsNoKey) {
    // The second window ends at 4000 ms, so the first four bytes fall inside it and the rest comes
    // after detection has returned.
    fake.line.arrive("\x1b[12", 3900);
    fake.line.arrive(";40R", 4100);
    detectTerminal(door);
    EXPECT_EQ(door.session.ansiActive, 0);
    fake.clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(readCallerKey(door), 0);
    // The late bytes completed the start that had been kept, which makes one whole report.
    EXPECT_EQ(door.cursorReports.reportsSeen(), 1);
}

// A caller that floods the line cannot keep detection going: after each
// wait only a report's worth of what came is looked through, and detection
// ends after its two waits.
TEST_F(DetectTerminalTest, AFloodEndsDetectionAfterItsTwoWaits) {
    fake.line.arrive(std::string(1 << 20, 'x'), 500);
    // The report stands behind a million other bytes, far beyond the 4096 examined after a wait.
    fake.line.arrive(std::string(1 << 20, 'y') + "\x1b[1;1R", 2500);
    const int64_t start = fake.clock.milliseconds();
    detectTerminal(door);
    EXPECT_EQ(fake.clock.milliseconds() - start, 4000);
    EXPECT_EQ(requestsIn(fake.line.sent), 2u);
    EXPECT_EQ(door.session.ansiActive, 0) << "no report within what was looked through";
    EXPECT_TRUE(fake.line.inputWaiting()) << "the flood was not read to its end";
}

TEST_F(DetectTerminalTest, CarrierLostWhileWaitingEndsTheSession) {
    fake.line.hangUp(1000);
    // The 42 would come back only if detection returned normally; 0 shows that the session ended
    // inside it.
    EXPECT_EQ(run([&] {
                  detectTerminal(door);
                  throw ProcessEnd{42};
              }),
              0);
    EXPECT_GT(rowHolding("Carrier lost ..."), 0) << screenText();
    EXPECT_EQ(requestsIn(fake.line.sent), 1u);
}

}  // namespace
}  // namespace vantry
