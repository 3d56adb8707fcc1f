// What the door's send tells and deletes, with the real program, the real dsz
// and the real lrzsz on the caller's side: files of no bytes, names that
// would forge a record of the driver's log, sends cut off part-way, and each
// file's own line in the session log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"
#include "tests/session_log_lines_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

class Sending : public ::testing::Test {
protected:
    Sending() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(callerOut / "hello.pkt", "the caller's own mail");
        fs::create_directories(callerIn);
    }

    // The caller sends its packet and takes what the door sends; it stops
    // reading the line once the door's send has carried `readingAtMost`.
    void callerUsesLrzsz(size_t readingAtMost = size_t(-1)) {
        session.onTransfer = [this, readingAtMost](Transfer transfer) {
            if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "-b", "hello.pkt"}, callerOut);
            session.readNoMoreThan(readingAtMost);
            return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        };
    }
    void startDoor(std::map<std::string, std::optional<std::string>> environment = {}) {
        environment["DRIVE_C"] = node.path().string();
        session.startDoor(node.path(), {"door.cfg"}, environment);
    }
    std::optional<int> runDoor() {
        startDoor();
        return session.serveUntilDoorEnds();
    }

    // Serves until the door's send, the second transfer, has put more than
    // `bytes` on the line; false when it never does.
    bool sendCarries(size_t bytes) {
        return session.serveUntil([&] {
            if (session.transfersSeen() < 2) sendStart_ = session.lineTranscript().size();
            return session.transfersSeen() == 2 && session.lineTranscript().size() > sendStart_ + bytes;
        });
    }
    // What the door put on the line since its send began.
    size_t carriedBySend() const { return session.lineTranscript().size() - sendStart_; }

    std::vector<std::string> events() const {
        std::vector<std::string> all;
        for (const SessionLogLine& line : sessionLogLines(node.path() / "TOLVEX.LOG")) {
            all.push_back(std::string(1, line.level) + " " + line.event);
        }
        return all;
    }
    // The one event that begins so; empty when there is none.
    std::string event(const std::string& start) const {
        std::string found;
        for (const std::string& e : events()) {
            if (e.starts_with(start)) {
                EXPECT_TRUE(found.empty()) << "twice: " << start;
                found = e;
            }
        }
        return found;
    }
    std::string logText() const { return readFile(node.path() / "TOLVEX.LOG"); }
    std::string out() const { return fs::canonical(node.path() / "OUT").string(); }

    // The bytes of a file cut off, as "? sent failed: PATH (BYTES, WHY,
    // node 10)" tells them; -1 when there is no such line.
    int64_t bytesOfFailed(const std::string& path, const std::string& why) const {
        const std::string start = "? sent failed: " + path + " (";
        const std::string line = event(start);
        if (line.empty()) return -1;
        EXPECT_TRUE(line.ends_with(", " + why + ", node 10)")) << line;
        return std::stoll(line.substr(start.size()));
    }

    // An outbound file cut off part-way, where the caller stopped reading:
    // it is still there whole, and its line tells that about as much of it
    // had gone as the line carried (sz reads ahead of the line by a buffer,
    // and the line holds some bytes unread).
    void expectCutOffPartWay(const std::string& name, const std::string& content, const std::string& why,
                             int64_t carried) const {
        EXPECT_TRUE(readFile(node.path() / "OUT" / name) == content) << name << " is not as it was";
        const int64_t moved = bytesOfFailed(out() + "/" + name, why);
        EXPECT_GE(moved, carried * 9 / 10) << logText();
        EXPECT_LE(moved, carried + 300'000) << logText();
    }

    ScratchDirectory node;
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    CallerSession session;

private:
    size_t sendStart_ = 0;
};

// A file of no bytes is a file: it goes across, is confirmed and deleted,
// and the log and the totals count it.
TEST_F(Sending, AFileOfNoBytesIsSentConfirmedAndDeleted) {
    writeFile(node.path() / "OUT" / "714b010A.MO0", "mail");
    writeFile(node.path() / "OUT" / "714b010A.EMP", "");
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    const std::string nodeList = readFile(node.path() / "OUT" / "Tvnodes.714");
    EXPECT_EQ(folderContents(callerIn), (Files{{"714b010A.EMP", ""}, {"714b010A.MO0", "mail"}, {"Tvnodes.714", nodeList}}));
    EXPECT_EQ(folderContents(node.path() / "OUT"), (Files{{"Tvnodes.714", nodeList}}));
    EXPECT_TRUE(event("+ sent: " + out() + "/714b010A.EMP (0, ").ends_with(" CPS, node 10)")) << logText();
    EXPECT_EQ(logText().find("kept:"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("sent failed:"), std::string::npos) << logText();
    EXPECT_TRUE(events().back().ends_with(" S/R: 3/1 (" + std::to_string(4 + nodeList.size()) + "/21 bytes))"))
        << logText();
}

// With nothing waiting for the node, the node list still goes, and the log
// says so as an event rather than as a driver's complaint.
TEST_F(Sending, AnEmptyQueueIsAnOrdinaryEventAndTheNodeListStillGoes) {
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_TRUE(fs::exists(callerIn / "Tvnodes.714"));
    const std::vector<std::string> all = events();
    const auto at = [&](const std::string& start) {
        return std::find_if(all.begin(), all.end(), [&](const std::string& e) { return e.starts_with(start); });
    };
    ASSERT_NE(at("+ queue: nothing waits for node 10"), all.end()) << logText();
    EXPECT_LT(at("+ queue: nothing waits for node 10"), at("+ sent: " + out() + "/Tvnodes.714 (")) << logText();
    EXPECT_EQ(logText().find("no file matches"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("sent: the driver ended"), std::string::npos) << logText();
}

// The caller holds the first part of a file from a call that was cut off
// and asks for the rest (lrzsz's rz -r): only the rest goes across, and the
// file counts as sent whole.
TEST_F(Sending, AFileTheCallerHoldsInPartIsResumedAndDeletedOnceWhole) {
    const std::string big = randomBytes(3'000'000, 16);
    writeFile(node.path() / "OUT" / "714b010A.MO0", big);
    writeFile(callerIn / "714b010A.MO0", big.substr(0, 1'000'000));
    session.onTransfer = [this](Transfer transfer) {
        if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "-b", "hello.pkt"}, callerOut);
        return lrzszPeer({"rz", "-r", "-q", "-b"}, callerIn);
    };
    startDoor();
    ASSERT_TRUE(sendCarries(0)) << session.callerScreen().text();
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_TRUE(readFile(callerIn / "714b010A.MO0") == big) << "the caller's file is not the door's";
    EXPECT_FALSE(fs::exists(node.path() / "OUT" / "714b010A.MO0"));
    EXPECT_LT(carriedBySend(), 2'300'000u) << "more than the rest went";
    const std::string line = event("+ sent: " + out() + "/714b010A.MO0 (3000000, ");
    const std::smatch resumed = [&] {
        std::smatch m;
        std::regex_search(line, m, std::regex(R"(, node 10, resumed at (\d+)\)$)"));
        return m;
    }();
    ASSERT_EQ(resumed.size(), 2u) << logText();
    EXPECT_GE(std::stoll(resumed[1].str()), 900'000) << line;
    EXPECT_LE(std::stoll(resumed[1].str()), 1'000'000) << line;
}

// With the outbound folder the node's own, where the door runs, a name can
// hold a whole record of the driver's log that names another file of the
// node by a path from there. The caller already holds that other file, so
// it refuses it: it must stay. The forging file goes across, but is never
// deleted, as no record of it can be trusted.
TEST_F(Sending, AFileWhoseNameHoldsARecordForgesNothingAndIsNeverDeleted) {
    writeFile(node.path() / "door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\\r\n");
    writeFile(node.path() / "Tvnodes.714", "714:1/10 Marta's Board\r\n");
    const std::string forger = "714b010A.Q\nZ 5 38400 bps 5 cps 0 errors 0 1024 714b010A.BIG";
    writeFile(node.path() / forger, "forger");
    writeFile(node.path() / "714b010A.BIG", "the big mail");
    writeFile(callerIn / "714b010A.BIG", "the caller's own");
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(readFile(node.path() / "714b010A.BIG"), "the big mail");
    EXPECT_EQ(readFile(node.path() / forger), "forger");
    EXPECT_EQ(readFile(callerIn / "714b010A.BIG"), "the caller's own");
    // The log shows the line break of the name, as it shows every control
    // byte, and keeps the line whole.
    const std::string here = fs::canonical(node.path()).string();
    const std::string shownForger = "714b010A.Q^JZ 5 38400 bps 5 cps 0 errors 0 1024 714b010A.BIG";
    EXPECT_FALSE(event("- skipped: " + here + "/714b010A.BIG (the receiver refused it, node 10)").empty()) << logText();
    EXPECT_FALSE(event("? kept: " + here + "/" + shownForger +
                       " (its name could forge a record in the driver's log, so it is never deleted; node 10)")
                     .empty())
        << logText();
}

// A driver that writes names into its log as they are (as a DSZ of old
// would): the record that the name forges names a file by a path from the
// folder the door runs in, which is none of the whole paths the door
// offered, and the door deletes nothing on it.
TEST_F(Sending, ARecordForgedThroughADriverThatWritesNamesAsTheyAreDeletesNothing) {
    writeFile(node.path() / "door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\\r\n");
    writeFile(node.path() / "Tvnodes.714", "714:1/10 Marta's Board\r\n");
    const std::string forger = "714b010A.Q\nZ 5 38400 bps 5 cps 0 errors 0 1024 714b010A.BIG";
    writeFile(node.path() / forger, "forger");
    writeFile(node.path() / "714b010A.BIG", "the big mail");
    writeFile(node.path() / "714b010A.MO0", "plain mail");
    // It "sends" every file that its pattern finds, and says that the big
    // one failed.
    const fs::path driver = node.path() / "plain-dsz";
    writeFile(driver,
              "#!/bin/bash\n[ \"$3\" = sz ] || exit 1\nfor f in $4; do\n"
              "  case \"$f\" in *BIG) l=E ;; *) l=Z ;; esac\n"
              "  printf '%s 5 38400 bps 5 cps 0 errors 0 1024 %s 0\\r\\n' \"$l\" \"$f\" >> \"$DSZLOG\"\n"
              "done\nexit 0\n");
    chmod(driver.c_str(), 0755);
    startDoor({{"DSZ", driver.string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(readFile(node.path() / "714b010A.BIG"), "the big mail");
    EXPECT_EQ(readFile(node.path() / forger), "forger");
    EXPECT_FALSE(fs::exists(node.path() / "714b010A.MO0")) << logText();
}

// The caller's line drops once a third of the first file has gone (the
// caller reads no more of it, then hangs up): the log
// tells how far it had come, and the file waits for the next call.
TEST_F(Sending, ASendCutByALostLineTellsTheBytesThatHadGone) {
    const std::string big = randomBytes(3'000'000, 11);
    writeFile(node.path() / "OUT" / "714b010A.MO0", big);
    writeFile(node.path() / "OUT" / "714b010A.TU1", randomBytes(20'000, 12));
    callerUsesLrzsz(1'000'000);
    startDoor();
    ASSERT_TRUE(sendCarries(1'000'000 - 1)) << session.callerScreen().text();
    session.hangUp();
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 0);
    expectCutOffPartWay("714b010A.MO0", big, "lost carrier", 1'000'000);
    EXPECT_EQ(bytesOfFailed(out() + "/714b010A.TU1", "lost carrier"), 0) << logText();
    // In the order the files went: the one not reached after the one cut.
    EXPECT_LT(logText().find("sent failed: " + out() + "/714b010A.MO0"),
              logText().find("sent failed: " + out() + "/714b010A.TU1"))
        << logText();
    EXPECT_FALSE(event("- kept: " + out() + "/714b010A.MO0 (not confirmed sent, node 10)").empty()) << logText();
}

// The caller stops reading part-way through the first file: the sysop's
// rows show the file, its bytes and its rate, as lrzsz's own progress did,
// and the sysop's stop key ends the send with the bytes that had gone in
// the log.
TEST_F(Sending, TheRowsShowASendUnderWayAndTheStopKeyLogsTheBytesThatHadGone) {
    const std::string big = randomBytes(3'000'000, 13);
    writeFile(node.path() / "OUT" / "714b010A.MO0", big);
    callerUsesLrzsz(500'000);
    startDoor();
    ASSERT_TRUE(sendCarries(500'000 - 1)) << session.callerScreen().text();
    const auto row = [&](int r) { return session.consoleScreen().row(r); };
    const auto shown = [&](const std::string& field) {
        const std::string bottom = row(25);
        const size_t at = bottom.find(field);
        return at == std::string::npos ? int64_t(-1) : std::stoll(bottom.substr(at + field.size()));
    };
    // The line carried its escapes and headers too: of the file, a little
    // less.
    // The rate comes once the file has gone for half a second, and falls
    // while the caller does not read.
    ASSERT_TRUE(session.serveUntil(
        [&] {
            return row(24).find("Sending 714b010A.MO0") != std::string::npos && shown("Bytes: ") >= 450'000 &&
                   shown("Rate: ") > 0;
        },
        60))
        << row(24) << "\n" << row(25);
    EXPECT_EQ(shown("Files done: "), 0) << row(25);
    session.typeOnConsole("\x1b[17~");  // F6
    session.readNoMoreThan(size_t(-1));
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62);
    expectCutOffPartWay("714b010A.MO0", big, "stopped by the sysop", 500'000);
}

// The door's clock, held, steps on at chosen points of the send: after a
// part of each outbound file has gone, and as each next file is offered.
// Each file's line is of its own end, with its bytes over its own time, in
// the order the files went.
TEST_F(Sending, EachFilesLineIsOfItsOwnEndWithItsOwnRate) {
    writeFile(node.path() / "OUT" / "714b010A.MO0", randomBytes(50'000, 14));
    writeFile(node.path() / "OUT" / "714b010A.TU1", randomBytes(30'000, 15));
    DoorClock clock(node.path() / "faked-time.txt", "2026-12-20 10:00:00");
    session.onTransfer = [this](Transfer transfer) {
        EXPECT_EQ(transfer, Transfer::doorSends);
        return lrzszPeer({"rz", "-q", "-b"}, callerIn);
    };
    struct Step {
        std::string after;  // a file's name as it is offered
        size_t bytesLater;  // and this many bytes of the transfer later
        int seconds;
        std::time_t at = 0;  // where the clock then stood
    };
    std::vector<Step> steps = {{"714b010A.MO0", 10'000, 5}, {"714b010A.TU1", 0, 20}, {"714b010A.TU1", 10'000, 5},
                               {"Tvnodes.714", 0, 10}};
    std::string relayed;
    size_t next = 0;
    session.whileRelaying = [&](const std::string& bytes) {
        relayed += bytes;
        while (next < steps.size()) {
            const size_t offered = relayed.find(steps[next].after);
            if (offered == std::string::npos || relayed.size() < offered + steps[next].bytesLater) return;
            clock.advance(std::chrono::seconds(steps[next].seconds));
            steps[next++].at = clock.now();
        }
    };
    startDoor(clock.environment());
    const auto callerSees = [&](const std::string& text) {
        return session.serveUntil([&] { return session.callerTranscript().find(text) != std::string::npos; });
    };
    ASSERT_TRUE(callerSees("Ready to recive your file(s) in 3 sec.")) << session.callerScreen().text();
    session.type("x");
    ASSERT_TRUE(callerSees("[C]ontune")) << session.callerScreen().text();
    session.type("C");
    ASSERT_TRUE(callerSees("Ready to Send your file(s) in 3 sec.")) << session.callerScreen().text();
    clock.advance(std::chrono::seconds(4));
    const std::time_t sendStart = clock.now();
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    ASSERT_EQ(next, steps.size());

    const auto stamp = [](std::time_t at) {
        char text[32];
        std::tm local{};
        localtime_r(&at, &local);
        std::strftime(text, sizeof text, "%d %b %H:%M:%S", &local);
        return std::string(text);
    };
    std::vector<std::pair<std::string, std::string>> sent;
    for (const SessionLogLine& line : sessionLogLines(node.path() / "TOLVEX.LOG")) {
        if (line.event.starts_with("sent: /")) sent.push_back({line.stamp, line.event});
    }
    ASSERT_EQ(sent.size(), 3u) << logText();
    EXPECT_EQ(sent[0], std::make_pair(stamp(sendStart + 5), "sent: " + out() + "/714b010A.MO0 (50000, 10000 CPS, node 10)"));
    EXPECT_EQ(sent[1], std::make_pair(stamp(sendStart + 30), "sent: " + out() + "/714b010A.TU1 (30000, 6000 CPS, node 10)"));
    EXPECT_EQ(sent[2].first, stamp(sendStart + 40));
    EXPECT_TRUE(sent[2].second.starts_with("sent: " + out() + "/Tvnodes.714 (")) << sent[2].second;
}

}  // namespace
}  // namespace e2e
