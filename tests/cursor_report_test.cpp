// A caller's terminal that answers the cursor-position request late, when
// terminal detection has given up on it: the report arrives during the
// receive countdown, in pieces, and the exchange still runs. And a caller
// that floods the line from the start cannot hold the door in detection.
// The door's clock is faked and stands still unless the test steps it, so
// no countdown can run out before the test is ready.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

const char* const receivePrompt = "Ready to recive your file(s) in 3 sec.";
const char* const sendPrompt = "Ready to Send your file(s) in 3 sec.";
const char* const menuPrompt = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";

// The door has taken every byte typed so far and waits in the kernel: its
// side of the line holds nothing unread and it is asleep.
bool doorWaitsWithNothingUnread(CallerSession& session) {
    if (session.pendingToDoor() > 0) return false;
    int unread = 0;
    if (ioctl(session.line().slave(), TIOCINQ, &unread) != 0 || unread > 0) return false;
    std::ifstream stat("/proc/" + std::to_string(session.door().pid()) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = all.rfind(')');
    return end != std::string::npos && end + 2 < all.size() && all[end + 2] == 'S';
}

class LateCaller : public ::testing::Test {
protected:
    LateCaller() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", "mail for node 10");
        writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
        chmod(driver.c_str(), 0755);
    }

    void start() {
        session.startDoor(node.path(), {"door.cfg"},
                          clock.environment({{"DRIVE_C", node.path().string()}, {"DSZ", driver.string()}}));
    }

    bool serveUntilShown(const char* text) {
        return session.serveUntil([&] { return session.callerScreen().shows(text); }, 60);
    }
    bool serveUntilDoorWaits() {
        return session.serveUntil([&] { return doorWaitsWithNothingUnread(session); }, 60);
    }

    ScratchDirectory node;
    DoorClock clock{node.path() / "faked-time.txt", "2026-12-20 10:00:00"};
    fs::path record = node.path() / "driver-runs.txt";
    fs::path driver = node.path() / "recording-dsz";
    CallerSession session;
};

TEST_F(LateCaller, ACursorReportInTheReceiveCountdownIsNoKeyAndTheExchangeRuns) {
    session.answerTerminal = false;
    start();
    ASSERT_TRUE(serveUntilShown(receivePrompt)) << session.callerScreen().text();

    // The report of the first request, cut in two on its way.
    session.type("\x1b[2");
    ASSERT_TRUE(serveUntilDoorWaits());
    session.type("4;1R");
    ASSERT_TRUE(serveUntilDoorWaits());
    EXPECT_FALSE(session.callerScreen().shows(menuPrompt)) << session.callerScreen().text();

    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(serveUntilShown(sendPrompt)) << session.callerScreen().text();
    // The report of the second request, whole, in the send countdown.
    session.type("\x1b[24;1R");
    ASSERT_TRUE(serveUntilDoorWaits());
    clock.advance(std::chrono::seconds(10));
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();

    EXPECT_EQ(*exitCode, 62);
    const std::string out = (node.path() / "OUT").string();
    EXPECT_EQ(readFile(record), "port 1 rz IN\nport 1 sz " + out + "/714b010A.* " + out + "/Tvnodes.714\n");
    EXPECT_EQ(session.callerTranscript().find(menuPrompt), std::string::npos);
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
}

// Keys that are no report count as before: an arrow key's sequence in the
// countdown stops it with its "[", and its "A" answers the menu, which goes
// on to the send countdown without a transfer.
TEST_F(LateCaller, AnEscapeSequenceThatIsNoReportIsTypedAsBefore) {
    start();
    ASSERT_TRUE(serveUntilShown(receivePrompt)) << session.callerScreen().text();
    session.type("\x1b[A");
    ASSERT_TRUE(serveUntilShown(sendPrompt)) << session.callerScreen().text();
    EXPECT_NE(session.callerTranscript().find(menuPrompt), std::string::npos);
    session.type("x");
    ASSERT_TRUE(serveUntilShown(menuPrompt)) << session.callerScreen().text();
    session.type("Q");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(fs::exists(record)) << readFile(record);
}

// A caller that sends without pause from the moment it is connected: the
// door still greets it after its two detection waits, having taken no more
// of the flood than its two purges (a megabyte each at most), a report's
// search and what the line holds. The flood goes on until the greeting
// shows.
TEST_F(LateCaller, AFloodFromTheStartDoesNotHoldTheDoorInDetection) {
    session.answerTerminal = false;
    start();
    const std::string flood(1 << 16, 'x');
    size_t typed = 0;
    const bool greeted = session.serveUntil(
        [&] {
            if (session.pendingToDoor() < flood.size()) {
                session.type(flood);
                typed += flood.size();
            }
            // The line echoed the first of the flood before the door took
            // it raw, so the greeting is looked for in what the door sent.
            return session.lineTranscript().find("Welcome To Tolvex") != std::string::npos;
        },
        60);
    const size_t taken = typed - session.pendingToDoor();
    EXPECT_TRUE(greeted) << session.callerScreen().text();
    EXPECT_LT(taken, size_t(4) << 20);
}

}  // namespace
}  // namespace e2e
