#include "tolvex/driver_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"
#include "session/door.h"
#include "tolvex/driver_output.h"
#include "tolvex/protocol_driver.h"

namespace tolvex {
namespace {

using Script = platform::FakeProgramScript;

std::string progress(int64_t files, int64_t bytes, int64_t rate, const std::string& file) {
    return formatProgressLine({files, bytes, rate, file}) + "\n";
}

// A remote caller on port 1 and the sysop's console with its display on;
// the driver is whatever the test scripts.
class DriverWatchTest : public ::testing::Test {
protected:
    DriverWatchTest() {
        folder.setEnvironment("DSZ", "dsz-under-test");
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8, .speed = 38400,
                            .flowControl = 3});
        door.session.localDisplay = -1;
        door.session.localMode = 0;
        door.session.nodeNumber = 10;
        door.session.cursorRow = 5;
        door.session.cursorCol = 1;
    }
    DriverRun run(const Script& script) {
        fake.runner.script = [script](const std::vector<std::string>&) { return script; };
        startedAt = fake.clock.milliseconds();
        return runDriver(door, {"DSZ", "port", "1", "rz", "in"});
    }
    int64_t elapsed() const { return fake.clock.milliseconds() - startedAt; }
    bool aborted() const { return fake.line.sent.find(zmodemAbort) != std::string::npos; }

    platform::testing::ScratchDirectory folder;
    platform::FakePlatformOnRealFiles fake;
    vantry::Door door{fake.services};
    int64_t startedAt = 0;
};

// A sender that stalls mid-file: once nothing has moved for a minute, the
// door ends the driver and tells the caller's side to stop.
TEST_F(DriverWatchTest, ATransferThatStopsMovingIsStoppedAfterAMinute) {
    Script stalled;
    stalled.endsAfterMs = -1;
    stalled.messages = {{0, progress(0, 0, 0, "")}, {2'000, progress(0, 8192, 4096, "big.zip")},
                        {9'000, progress(0, 16384, 2048, "big.zip")},
                        // Messages, a new rate and going back over bytes
                        // already had are no movement.
                        {30'000, "Retry 0: Got TIMEOUT\n"}, {40'000, progress(0, 16384, 100, "big.zip")},
                        {50'000, progress(0, 12288, 100, "big.zip")}, {60'000, progress(0, 16384, 100, "big.zip")}};
    const DriverRun result = run(stalled);
    EXPECT_EQ(result.stoppedBy, DriverStop::stalled);
    EXPECT_EQ(fake.runner.stops, 1);
    EXPECT_EQ(result.exitStatus, 128 + 15);
    EXPECT_GE(elapsed(), 9'000 + 60'000);
    EXPECT_LE(elapsed(), 9'000 + 60'000 + 1'000 + 1'000);  // the stop, then the quiet line
    EXPECT_TRUE(aborted());
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Retry 0: Got TIMEOUT"}));
}

// A slow transfer that keeps moving is never cut, however long it takes; one
// that never began moving is stopped a minute after its start.
TEST_F(DriverWatchTest, OnlyAMinuteWithoutMovementStopsATransfer) {
    Script slow;
    slow.endsAfterMs = 50 * 59'000 + 1;
    for (int64_t i = 0; i <= 50; ++i) slow.messages.push_back({i * 59'000, progress(0, i * 1024, 17, "slow.zip")});
    const DriverRun kept = run(slow);
    EXPECT_EQ(kept.stoppedBy, DriverStop::none);
    EXPECT_EQ(kept.exitStatus, 0);
    EXPECT_FALSE(aborted());

    Script silent;
    silent.endsAfterMs = -1;
    silent.messages = {{0, progress(0, 0, 0, "")}};
    const DriverRun stopped = run(silent);
    EXPECT_EQ(stopped.stoppedBy, DriverStop::stalled);
    EXPECT_GE(elapsed(), 60'000);
    EXPECT_LE(elapsed(), 62'000);
}

// A driver that never tells its progress cannot be told from a stalled one,
// so nothing is stopped on a guess.
TEST_F(DriverWatchTest, ADriverThatTellsNoProgressRunsToItsEnd) {
    Script quiet;
    quiet.endsAfterMs = 10 * 60'000;
    quiet.exitStatus = 1;
    const DriverRun result = run(quiet);
    EXPECT_EQ(result.stoppedBy, DriverStop::none);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_GE(elapsed(), 10 * 60'000);
}

// A driver that says it waits and, much later, something else, neither with
// a line end, said two things; a line split over two reads is one.
TEST_F(DriverWatchTest, AMessageLeftWithoutItsLineEndIsAMessageOfItsOwn) {
    Script waiting;
    waiting.endsAfterMs = 20'000;
    waiting.messages = {{1'000, "rz waiting to receive."},
                        {15'000, "rz: caught signal 15;"},
                        {15'000, " exiting\nrz: the "},
                        {15'010, "end"}};
    const DriverRun result = run(waiting);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{"rz waiting to receive.", "rz: caught signal 15; exiting", "rz: the end"}));
}

// F6 stops the transfer at once; the other keys typed meanwhile wait for the
// input engine, in the order they were typed.
TEST_F(DriverWatchTest, TheSysopsStopKeyEndsTheTransferAndOtherKeysWait) {
    Script running;
    running.endsAfterMs = -1;
    running.messages = {{0, progress(0, 0, 0, "")}};
    fake.terminal.type("\x1bOH", 1'000);  // Home
    fake.terminal.type("\x1b[17~", 5'000);  // F6
    fake.terminal.type("q", 5'000);
    const DriverRun result = run(running);
    EXPECT_EQ(result.stoppedBy, DriverStop::sysop);
    EXPECT_GE(elapsed(), 5'000);
    EXPECT_LE(elapsed(), 5'000 + 1'000);
    EXPECT_TRUE(aborted());
    EXPECT_EQ(fake.console.readKey(), std::string("\0G", 2));
    EXPECT_EQ(fake.console.readKey(), "q");
    EXPECT_EQ(fake.console.readKey(), "");
}

// The rows show the file, the bytes, the rate and the files done, and the
// stop key, while the session screen keeps its text. They follow a driver
// that reports many times a second no more than four times a second, and
// the status line comes back at the end.
TEST_F(DriverWatchTest, TheStatusRowsFollowTheProgressAFewTimesASecond) {
    Script busy;
    busy.endsAfterMs = 10'000;
    for (int64_t ms = 0; ms < 10'000; ms += 10) {
        busy.messages.push_back({ms, progress(ms / 5'000, ms * 100, 10'000, "714b010A.su\x1b[2J")});
    }
    busy.messages.push_back({9'995, "rz: caught it\n"});
    fake.runner.script = [&](const std::vector<std::string>&) { return busy; };
    const size_t writtenBefore = fake.terminal.written.size();
    runDriver(door, {"DSZ", "port", "1", "rz", "in"});
    const std::string written = fake.terminal.written.substr(writtenBefore);
    size_t draws = 0;
    for (size_t at = written.find("Rate:"); at != std::string::npos; at = written.find("Rate:", at + 1)) ++draws;
    EXPECT_GE(draws, 10u);
    EXPECT_LE(draws, 4u * 10 + 2);
    // The last picture before the status line came back.
    const size_t last = written.rfind("Receiving 714b010A.su^[[2J");
    EXPECT_NE(last, std::string::npos);
    EXPECT_NE(written.find("F6=Stop transfer", last), std::string::npos);
    EXPECT_NE(written.find("Files done: 1", last), std::string::npos);
    EXPECT_EQ(written.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(fake.console.rowText(25).find("HOME=Help"), std::string::npos) << fake.console.rowText(25);
    EXPECT_EQ(fake.console.rowText(5).find("rz:"), std::string::npos);
}

// What the driver says reaches neither screen; its messages are kept,
// control bytes and all made visible.
TEST_F(DriverWatchTest, TheDriversMessagesAreKeptFilteredAndShownNowhere) {
    Script talkative;
    talkative.endsAfterMs = 100;
    talkative.messages = {{0, "rz: big\x1b]0;OWNED\a\x1b[2J\r\n"}, {10, "dsz: no file matches OUT/714b010A.*"},
                          {20, "; skipped\n"}};
    const size_t writtenBefore = fake.terminal.written.size();
    const DriverRun result = run(talkative);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"rz: big^[]0;OWNED^G^[[2J",
                                                         "dsz: no file matches OUT/714b010A.*; skipped"}));
    const std::string written = fake.terminal.written.substr(writtenBefore);
    EXPECT_EQ(written.find("OWNED"), std::string::npos);
    EXPECT_EQ(written.find("no file matches"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("OWNED"), std::string::npos);
}

// After the driver, the caller's last protocol bytes are let through (and
// dropped) until the line has been quiet for a moment, or for a second at
// most when the caller keeps sending.
TEST_F(DriverWatchTest, TheDoorWaitsForAQuietLineAfterTheDriver) {
    const struct {
        const char* what;
        std::vector<int64_t> bytesAt;  // after the driver's end
        int64_t leastWait, mostWait;
    } cases[] = {
        {"a quiet line", {}, 250, 250},
        {"a last header", {0, 10, 100}, 350, 350},
        {"a caller that keeps sending", {0, 200, 400, 600, 800, 1000, 1200}, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script quick;
        quick.endsAfterMs = 0;
        for (int64_t at : c.bytesAt) fake.line.arrive("O", at);
        run(quick);
        EXPECT_GE(elapsed(), c.leastWait);
        EXPECT_LE(elapsed(), c.mostWait);
    }
}

TEST(DriverOutput, ProgressLinesAndMessagesComeApartHoweverTheReadsSplitThem) {
    const std::string said = progress(0, 0, 0, "") + "Receiving: a\x1b[2J\r" + progress(1, 512, 99, "b b") +
                             "Transfer complete\r\n" + progress(1, 512, 120, "b b");
    for (size_t piece : {size_t(1), size_t(7), said.size()}) {
        DriverOutput output;
        std::vector<bool> moved;
        for (size_t at = 0; at < said.size(); at += piece) moved.push_back(output.take(said.substr(at, piece), {}));
        output.finish();
        // The first report and the new bytes moved it; the new rate alone did not.
        EXPECT_EQ(std::count(moved.begin(), moved.end(), true), piece == said.size() ? 1 : 2) << piece;
        EXPECT_TRUE(output.reportsProgress());
        EXPECT_EQ(output.progress(), (TransferProgress{1, 512, 120, "b b"}));
        EXPECT_EQ(output.messages(), (std::vector<std::string>{"Receiving: a^[[2J", "Transfer complete"}));
    }
}

}  // namespace
}  // namespace tolvex
