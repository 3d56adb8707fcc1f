// A caller that floods the line and one that sends nothing at all: the door
// must keep to its own limits either way, within bounded memory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

// The door's resident memory in kB, from /proc.
long residentKb(pid_t pid) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

class CallerPace : public ::testing::Test {
protected:
    CallerPace() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
    }

    void startDoor(std::map<std::string, std::optional<std::string>> environment = {}) {
        environment["DRIVE_C"] = node.path().string();
        session.startDoor(node.path(), {"door.cfg"}, environment);
    }

    // A protocol driver that records how it was run and ends at once: what
    // the caller does on the line is the test's, not the transfer's.
    void useRecordingDriver() {
        writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
        chmod(driver.c_str(), 0755);
    }
    std::string transfersOfTheSession() const {
        const std::string out = (node.path() / "OUT").string();
        return "port 1 rz IN\nport 1 sz " + out + "/714b010A.* " + out + "/Tvnodes.714\n";
    }

    ScratchDirectory node;
    fs::path record = node.path() / "driver-runs.txt";
    fs::path driver = node.path() / "recording-dsz";
    CallerSession session;
};

// The caller's countdowns run out and the transfers follow in turn while it
// keeps sending bytes that are no key, as fast as the line takes them.
TEST_F(CallerPace, AFloodOfNoKeysNeitherHoldsTheDoorNorFillsItsMemory) {
    useRecordingDriver();
    // Under AddressSanitizer freed memory is held back for a while, which
    // would look like growth.
    startDoor({{"DSZ", driver.string()}, {"ASAN_OPTIONS", "quarantine_size_mb=0"}});
    const std::string noise(1 << 16, '\x01');
    size_t flooded = 0;
    long first = -1;  // once the door is under way
    long largest = -1;
    const std::optional<int> exitCode = session.serveUntil(
                                            [&] {
                                                if (session.pendingToDoor() < noise.size()) {
                                                    session.type(noise);
                                                    flooded += noise.size();
                                                }
                                                const long now = residentKb(session.door().pid());
                                                if (first < 0 && session.lineTranscript().find("Welcome") !=
                                                                     std::string::npos) {
                                                    first = now;
                                                }
                                                largest = std::max(largest, now);
                                                return !session.door().running();
                                            },
                                            120)
                                            ? session.serveUntilDoorEnds(10)
                                            : std::nullopt;
    ASSERT_TRUE(exitCode) << session.callerScreen().text() << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(readFile(record), transfersOfTheSession());
    EXPECT_GT(first, 0);
    EXPECT_GT(flooded, size_t(1) << 18);  // far more than any buffer of the door's
    EXPECT_LT(largest - first, 8 * 1024) << "kB grown under the flood";
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

// A key that means something inside a flood of bytes that mean nothing,
// at the menu: the door finds it and does as it says.
TEST_F(CallerPace, AKeyInsideAFloodAtTheMenuIsSeen) {
    useRecordingDriver();
    startDoor({{"DSZ", driver.string()}});
    const Screen& caller = session.callerScreen();
    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Ready to recive your file(s) in 3 sec."); }, 60))
        << caller.text();
    session.type("x");
    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Do you wish to [C]ontune"); }, 60)) << caller.text();
    const std::string noise(1 << 20, '\x01');
    session.type(noise + std::string(3000, '\x9b') + "Q" + noise);
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << caller.text();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(fs::exists(record)) << readFile(record);
}

TEST_F(CallerPace, ACallerThatSendsNothingGetsAPlainTerminalAndItsTransfersInTurn) {
    useRecordingDriver();
    session.answerTerminal = false;
    startDoor({{"DSZ", driver.string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);

    const std::string shown = session.lineTranscript();
    // Asked twice for its cursor, then plain text only: no positioning, no colour.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\x1b'), 2) << shown;
    EXPECT_NE(shown.find("Send Now!!!!"), std::string::npos);
    EXPECT_NE(shown.find("Done! loging you out."), std::string::npos);
    EXPECT_EQ(readFile(record), transfersOfTheSession());
}

}  // namespace
}  // namespace e2e
