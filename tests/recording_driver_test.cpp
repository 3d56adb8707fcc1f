// The real program with a protocol driver of the test's own, named by the DSZ
// variable: it records the words it is started with and ends as told, so the
// command lines and what the door deletes afterwards can be checked exactly,
// also for a node set up as a real BBS writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// A driver that appends its words, one run a line, to `record` and exits
// with `status`.
fs::path recordingDriver(const fs::path& folder, const fs::path& record, int status) {
    const fs::path driver = folder / "recording-dsz";
    writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit " + std::to_string(status) + "\n");
    chmod(driver.c_str(), 0755);
    return driver;
}

class RecordingDriver : public ::testing::Test {
protected:
    RecordingDriver() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", "mail for node 10");
        writeFile(node.path() / "OUT" / "714B010a.we2", "more mail for node 10");
        writeFile(node.path() / "OUT" / "714b010B.MO0", "mail for node 11");
    }

    std::optional<int> runDoor(int driverStatus) {
        session.startDoor(node.path(), {"door.cfg"},
                          {{"DRIVE_C", node.path().string()},
                           {"DSZ", recordingDriver(node.path(), record, driverStatus).string()}});
        return session.serveUntilDoorEnds();
    }

    ScratchDirectory node;
    fs::path record = node.path() / "driver-runs.txt";
    CallerSession session;
};

TEST_F(RecordingDriver, SeesBothCommandLinesAndASuccessfulSendDeletesOnlyTheNodesFiles) {
    const std::optional<int> exitCode = runDoor(0);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    const std::string out = (node.path() / "OUT").string();
    EXPECT_EQ(readFile(record), "port 1 rz IN\nport 1 sz " + out + "/714b010A.* " + out + "/Tvnodes.714\n");
    const std::string nodeList = readFile(node.path() / "OUT" / "Tvnodes.714");
    EXPECT_EQ(folderContents(node.path() / "OUT"), (Files{{"714b010B.MO0", "mail for node 11"}, {"Tvnodes.714", nodeList}}));
    EXPECT_TRUE(fs::is_directory(node.path() / "IN"));
}

TEST_F(RecordingDriver, AFailedSendKeepsEveryOutboundFile) {
    const std::optional<int> exitCode = runDoor(1);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    for (const char* name : {"714b010A.MO0", "714B010a.we2", "714b010B.MO0", "Tvnodes.714"}) {
        EXPECT_TRUE(fs::exists(node.path() / "OUT" / name)) << name;
    }
}

// An account bound to the partner's record on the BBS (204 in its DOOR.SYS):
// a BBS user who only took the partner's name gets nothing.
TEST_F(RecordingDriver, AnAccountBoundToAnotherRecordNumberIsNoAccount) {
    writeFile(node.path() / "tolvex.dat", "Marta Klein,10,205\r\n");
    const std::optional<int> exitCode = runDoor(0);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(session.callerScreen().shows("No Account on file Please talk to sysop"))
        << session.callerScreen().text();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(node.path() / "OUT" / "714b010A.MO0"));

    writeFile(node.path() / "tolvex.dat", "Marta Klein,10,204\r\n");
    CallerSession partner;
    partner.startDoor(node.path(), {"door.cfg"},
                      {{"DRIVE_C", node.path().string()},
                       {"DSZ", recordingDriver(node.path(), record, 0).string()}});
    const std::optional<int> partnerExit = partner.serveUntilDoorEnds();
    ASSERT_TRUE(partnerExit) << partner.callerScreen().text();
    EXPECT_EQ(*partnerExit, 62);
    EXPECT_FALSE(fs::exists(node.path() / "OUT" / "714b010A.MO0"));
}

// A DOOR.SYS of 31 lines for a caller on COM2 at 115200, exactly as the BBS
// left it, with the configuration and account file of that node.
TEST(RealBbsNode, ThirtyOneLineDoorSysOnCom2GoesBackWithThirtyTwoLines) {
    ScratchDirectory node;
    node.copyIn(std::string(TOLVEX_FIXTURES_DIR) + "/real-bbs/door-sys/02-sbbs-gap31-com2-115200", "bbs");
    const fs::path drive = node.path() / "bbs" / "input";
    writeFile(drive / "TOLVEX" / "OUT" / "714b010A.PKT", "mail for node 10");
    writeFile(drive / "TOLVEX" / "OUT" / "Tvnodes.714", "node list");
    const fs::path record = node.path() / "driver-runs.txt";
    CallerSession session;
    session.startDoor(node.path() / "bbs", {"door.cfg"},
                      {{"DRIVE_C", drive.string()},
                       {"COM2", session.line().slavePath()},
                       {"DSZ", recordingDriver(node.path(), record, 0).string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    const std::string out = (drive / "TOLVEX" / "OUT").string();
    EXPECT_EQ(readFile(record), "port 2 rz IN\nport 2 sz " + out + "/714b010A.* " + out + "/Tvnodes.714\n");
    EXPECT_EQ(folderContents(drive / "TOLVEX" / "OUT"), (Files{{"Tvnodes.714", "node list"}}));
    EXPECT_NE(session.callerScreen().text().find("Thanks for calling, Marta!"), std::string::npos);

    const std::vector<std::string> before =
        platform::testing::splitLines(readFile(std::string(TOLVEX_FIXTURES_DIR) +
                                               "/real-bbs/door-sys/02-sbbs-gap31-com2-115200/input/SBBS/NODE3/DOOR.SYS"));
    const std::vector<std::string> after =
        platform::testing::splitLines(readFile(drive / "SBBS" / "NODE3" / "DOOR.SYS"));
    ASSERT_EQ(before.size(), 31u);
    ASSERT_EQ(after.size(), 32u);
    for (size_t line = 1; line <= 31; ++line) {
        switch (line) {
            case 4:  // the node number of the caller's own account
                EXPECT_EQ(after[line - 1], "10");
                break;
            case 17:  // the date in the writer's form
                EXPECT_EQ(after[line - 1], "03-12-94");
                break;
            case 19:  // the minutes left when the door ended
                EXPECT_TRUE(after[line - 1] == "90" || after[line - 1] == "89") << after[line - 1];
                break;
            default:
                EXPECT_EQ(after[line - 1], before[line - 1]) << "line " << line;
        }
    }
    EXPECT_EQ(after[31], "");
}

}  // namespace
}  // namespace e2e
