// Callers that would hold the node: one whose sender stalls mid-file, one
// whose line stops the door's output with an XOFF for good, and one that
// floods a telnet line with option requests and never reads. The door must
// end each within its own limits, in order, with the drop file written back,
// and within bounded memory. The door's clock is held by the test and moved
// on only while the door waits (tests/door_clock_for_tests.h), so that a loaded
// machine can neither hurry a limit nor hold it back; the caller's lrzsz
// keeps real time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/door_clock_for_tests.h"
#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// A figure of the door's from /proc, in kB.
long statusKb(pid_t pid, const std::string& field) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// A key with no meaning (F1): it wakes a door whose clock was moved on in
// its wait, which the kernel would not do; the door then sees the new time.
const std::string meaninglessKey = "\x1bOP";

class HeldNode : public ::testing::Test {
protected:
    HeldNode() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", outboundMail);
        writeFile(callerOut / callerFile, callerPacket);
        fs::create_directories(callerIn);
        writtenAt = fs::last_write_time(node.path() / "NODE1" / "DOOR.SYS");
    }

    void startDoor(std::map<std::string, std::optional<std::string>> environment = {}) {
        environment["DRIVE_C"] = node.path().string();
        session.startDoor(node.path(), {"door.cfg"}, clock.environment(environment));
    }
    // The door's clock on by `seconds` while it waits, and the door woken.
    void stepTheClock(std::chrono::seconds seconds) {
        clock.advanceWhileWaiting(session.door().pid(), seconds);
        session.typeOnConsole(meaninglessKey);
    }
    // Serves until `done`, letting each countdown before a transfer run out
    // as it comes: the held clock would keep it at 3 seconds for ever.
    bool serveUntil(const std::function<bool()>& done, int guardSeconds) {
        return session.serveUntil(
            [&] {
                if (occurrences(session.callerTranscript(), "in 3 sec. Press any key to abort.") > countdownsPassed) {
                    clock.advance(std::chrono::seconds(4));
                    ++countdownsPassed;
                }
                return done();
            },
            guardSeconds);
    }
    std::optional<int> serveUntilDoorEnds(int guardSeconds) {
        if (!serveUntil([&] { return !session.door().running(); }, guardSeconds)) return std::nullopt;
        return session.serveUntilDoorEnds(guardSeconds);
    }

    // The caller sends its file and stalls once `stallAfter` bytes of it
    // went; it takes the door's files whole.
    void callerStallsItsSend(size_t stallAfter) {
        session.onTransfer = [this, stallAfter](Transfer transfer) {
            if (transfer == Transfer::doorReceives) {
                TransferPeer peer = lrzszPeer({"sz", "-q", "-b", callerFile}, callerOut);
                peer.stallAfter = stallAfter;
                return peer;
            }
            return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        };
    }

    bool rowShows(int row, const std::string& text) const {
        return session.consoleScreen().row(row).find(text) != std::string::npos;
    }
    bool dropFileWrittenBack() const {
        const fs::path dropFile = node.path() / "NODE1" / "DOOR.SYS";
        return fs::last_write_time(dropFile) > writtenAt && readFile(dropFile).starts_with("COM1:\r\n");
    }

    ScratchDirectory node;
    DoorClock clock{node.path() / "faked-time.txt", "2026-12-20 10:00:00"};
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    // A name that would work the sysop's terminal if it reached it as it is.
    const std::string callerFile = "big\x1b]0;OWNED\a.pkt";
    const std::string callerPacket = randomBytes(3'000'000, 7);
    const std::string outboundMail = randomBytes(40'000, 8);
    fs::file_time_type writtenAt;
    CallerSession session;
    size_t countdownsPassed = 0;
};

// The caller's sender stops mid-file and says nothing more; lrzsz on the
// door's side would retry for minutes. A minute after the last byte moved
// the door ends its driver, tells the caller's side to stop, and goes on as
// after a failed receive: the caller still gets its mail.
TEST_F(HeldNode, ASenderThatStallsMidFileIsStoppedAfterAMinuteAndTheSessionGoesOn) {
    callerStallsItsSend(300'000);
    startDoor();
    ASSERT_TRUE(serveUntil([&] { return session.transferStalled(); }, 120)) << session.callerScreen().text();
    // The sysop sees the transfer on the bottom rows, the name made harmless:
    // the rows follow the progress a quarter of a second of the door's time
    // apart at most, so a second lets them catch up.
    stepTheClock(std::chrono::seconds(1));
    ASSERT_TRUE(serveUntil(
        [&] { return rowShows(24, "Receiving big^[]0;OWNED^G.pkt") && rowShows(25, "F6=Stop transfer"); }, 30))
        << session.consoleScreen().text();
    EXPECT_TRUE(session.transferStalled());

    const size_t beforeTheStop = session.lineTranscript().size();
    stepTheClock(std::chrono::seconds(90));
    const std::optional<int> exitCode = serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << session.callerScreen().text() << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62) << readFile(node.path() / "door-stderr.txt");
    EXPECT_NE(session.lineTranscript().find(CallerSession::zmodemAbortBytes(), beforeTheStop), std::string::npos);
    EXPECT_EQ(session.transfersSeen(), 2);
    EXPECT_TRUE(mailIn(node.path() / "IN").empty()) << "half a file was taken for a whole one";
    EXPECT_EQ(readFile(callerIn / "714b010A.MO0"), outboundMail);
    // The line is the witness of the goodbye: the caller's rz may still be
    // finishing when it arrives.
    EXPECT_NE(session.lineTranscript().find("Done! loging you out.", beforeTheStop), std::string::npos);
    EXPECT_TRUE(dropFileWrittenBack());
    for (const char* command : {"\x1b]0;OWNED", "\a.pkt"}) {
        EXPECT_EQ(session.consoleTranscript().find(command), std::string::npos) << "reached the console";
    }
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

// The sysop stops a send that is under way: the driver ends at once, the
// caller's side is told, the session ends as after a failed send, and
// every outbound file waits for the next call.
TEST_F(HeldNode, TheSysopsStopKeyEndsASendAndKeepsTheNodesFiles) {
    session.onTransfer = [this](Transfer transfer) {
        if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "-b", "small.pkt"}, callerOut);
        TransferPeer peer = lrzszPeer({"rz", "-q", "-b"}, callerIn);
        peer.stallAfter = 1;
        return peer;
    };
    writeFile(callerOut / "small.pkt", "a packet");
    startDoor();
    ASSERT_TRUE(serveUntil(
        [&] { return session.transfersSeen() == 2 && rowShows(24, "Sending") && rowShows(25, "F6=Stop transfer"); },
        120))
        << session.consoleScreen().text();
    const size_t beforeTheStop = session.lineTranscript().size();
    session.typeOnConsole("\x1b[17~");
    const std::optional<int> exitCode = serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_NE(session.lineTranscript().find(CallerSession::zmodemAbortBytes(), beforeTheStop), std::string::npos);
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.MO0"), outboundMail);
    EXPECT_EQ(readFile(node.path() / "IN" / "small.pkt"), "a packet");
    EXPECT_NE(session.lineTranscript().find("Done! loging you out.", beforeTheStop), std::string::npos);
    EXPECT_TRUE(dropFileWrittenBack());
}

// A driver that pays no heed to the stop key is killed once its grace has
// passed, and the session goes on as after a failed receive. This driver
// looks at a file without a pause, so that the kill finds it in the middle
// of a stat: under the faked clock, where the stats of the door and of its
// children take one shared lock, such a kill once left the door waiting
// for ever at its own next stat.
TEST_F(HeldNode, ADriverThatIgnoresTheStopKeyIsKilledAndTheSessionGoesOn) {
    const fs::path running = node.path() / "driver-running";
    const fs::path driver = node.path() / "stubborn-dsz";
    writeFile(driver, "#!/bin/bash\n[ \"$3\" = rz ] || exit 1\ntrap '' TERM\necho $$ > '" + running.string() +
                          "'\nwhile :; do [ -e '" + running.string() + "' ]; done\n");
    chmod(driver.c_str(), 0755);
    startDoor({{"DSZ", driver.string()}});
    ASSERT_TRUE(serveUntil(
        [&] { return fs::exists(running) && rowShows(24, "Receiving") && rowShows(25, "F6=Stop transfer"); }, 120))
        << session.consoleScreen().text();
    const size_t beforeTheStop = session.lineTranscript().size();
    session.typeOnConsole("\x1b[17~");
    const std::optional<int> exitCode = serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62) << readFile(node.path() / "door-stderr.txt");
    const std::string driverPid = std::to_string(std::stoi(readFile(running)));
    EXPECT_EQ(readFile("/proc/" + driverPid + "/cmdline").find("stubborn-dsz"), std::string::npos)
        << "the driver outlived the door";
    EXPECT_NE(session.lineTranscript().find(CallerSession::zmodemAbortBytes(), beforeTheStop), std::string::npos);
    EXPECT_NE(session.lineTranscript().find("Done! loging you out.", beforeTheStop), std::string::npos);
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.MO0"), outboundMail);
    EXPECT_TRUE(dropFileWrittenBack());
}

// One XOFF from the caller, with software flow control on the line, and no
// XON ever: the door's output waits, its clock runs on, and once the output
// has been held for longer than the inactivity limit the caller counts as
// gone. The session ends as after a lost carrier.
TEST_F(HeldNode, AnXoffThatNeverEndsIsALostCarrierOnceTheInactivityLimitHasPassed) {
    // A terminal that never answers keeps the door in its detection waits
    // long enough for the XOFF to be in force before the greeting.
    session.answerTerminal = false;
    startDoor();
    ASSERT_TRUE(session.serveUntil([&] { return !session.lineTranscript().empty(); }, 60));
    session.type("\x13");
    // Wherever the door was when the XOFF came, it is held by its next
    // output, looking at its clock between waits for the line to take it:
    // each step gives the hold more than the four minutes allowed.
    std::optional<int> exitCode;
    for (int step = 1; step <= 5 && !exitCode; ++step) {
        session.serveUntil([] { return false; }, 2);
        clock.advance(std::chrono::minutes(5));
        exitCode = session.serveUntilDoorEnds(5);
    }
    ASSERT_TRUE(exitCode) << "the door is still held" << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(session.consoleScreen().shows("Carrier lost ...")) << session.consoleScreen().text();
    EXPECT_TRUE(dropFileWrittenBack());
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

// During a transfer on a telnet line, the caller floods the door with
// option requests, some refused and some answered each time, and reads
// nothing. The door refuses each option once, stops reading the caller
// when the answers it owes pile up, and its memory stays within a few MB.
// The driver here holds the line until the test lets it go.
TEST(FloodingTelnetCaller, NeverReadingWhileFloodingOptionsHoldsTheDoorsMemoryToAFewMegabytes) {
    ScratchDirectory node;
    writeFile(node.path() / "door.cfg",
              "C:\\NODE1\\DOOR32.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
    writeFile(node.path() / "NODE1" / "DOOR32.SYS",
              "2\r\n5\r\n115200\r\nSynchronet BBS 3.19\r\n12\r\nMarta Klein\r\nOsprey\r\n50\r\n87\r\n1\r\n3\r\n");
    writeFile(node.path() / "tolvex.dat", "marta klein,10\r\n");
    writeFile(node.path() / "OUT" / "Tvnodes.714", "714:1/10 Marta's Board\r\n");
    const fs::path running = node.path() / "driver-running";
    const fs::path release = node.path() / "driver-may-end";
    const fs::path driver = node.path() / "holding-dsz";
    writeFile(driver, "#!/bin/sh\ntouch '" + running.string() + "'\nwhile [ ! -e '" + release.string() +
                          "' ]; do sleep 0.1; done\n");
    chmod(driver.c_str(), 0755);

    CallerSession session;
    session.handLineOver(HandOver::descriptor, 5, true);
    session.startDoor(node.path(), {"door.cfg"},
                      {{"DRIVE_C", node.path().string()},
                       {"DSZ", driver.string()},
                       // Freed memory held back by AddressSanitizer would look like growth.
                       {"ASAN_OPTIONS", "quarantine_size_mb=0"}});
    ASSERT_TRUE(session.serveUntil([&] { return fs::exists(running); }, 120)) << session.callerScreen().text();

    const pid_t door = session.door().pid();
    const long before = statusKb(door, "VmHWM");
    std::string requests;
    for (int i = 0; i < 20'000; ++i) {
        requests += "\xff\xfd\x63";              // DO 99, refused
        requests += "\xff\xfe\x00\xff\xfd\x00"s;  // DONT and DO BINARY, answered each time
    }
    session.readingLine = false;
    constexpr size_t floodLimit = size_t(64) << 20;
    size_t offered = 0;
    for (int idle = 0; offered < floodLimit && idle < 200;) {
        if (session.pendingToDoor() < requests.size()) {
            session.sendOnLine(requests);
            offered += requests.size();
            idle = 0;
        } else {
            ++idle;
        }
        session.serve(10);
    }
    const size_t taken = offered - session.pendingToDoor();
    const long after = statusKb(door, "VmHWM");
    EXPECT_GT(before, 0);
    EXPECT_GT(taken, size_t(1) << 20) << "the flood never reached the door";
    EXPECT_LT(taken, floodLimit) << "the door read a caller that never reads without limit";
    EXPECT_LT(after - before, 8 * 1024) << "kB grown under the flood";

    // The caller reads again and the driver ends: the session ends in order.
    session.readingLine = true;
    writeFile(release, "");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62) << readFile(node.path() / "door-stderr.txt");
    EXPECT_EQ(session.telnetClient()->timesHeard(TelnetClient::Wont, 99), 1u);
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
}

}  // namespace
}  // namespace e2e
