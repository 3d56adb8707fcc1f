// A write-back that cannot be stored: the door runs under a file-size limit
// too small for any drop file, so every write of the session end fails the
// way a full disk fails it. The BBS must find its files exactly as they were,
// and the failure must reach the error log through the writer's trap.
#include <gtest/gtest.h>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

// Room for the one error-log line, none for a drop file or a record.
constexpr rlim_t noRoom = 64;
constexpr int diskFull = 61;

struct WriteBack {
    const char* fixture;  // under real-bbs/
    int location;         // the writer's first step; 0: the format is never written
};

std::ostream& operator<<(std::ostream& out, const WriteBack& w) { return out << w.fixture; }

const WriteBack writeBacks[] = {
    {"pcboard-sys/02-pcb145-single-node-local", 9921},
    {"users-sys/01-pcb152-node1-com1-alias", 9924},
    {"door-sys/02-sbbs-gap31-com2-115200", 9919},
    {"callinfo/04-wwiv-31-lines-bare-port", 9917},
    {"dorinfo/04-wwiv-alias-dorinfo1-lowercase", 9920},
    {"sfdoors/02-spitfire-local-39-lines", 9922},
    {"userinfo/01-wildcat3-com1-38400", 9923},
    {"gtuser/01-gt-com1-ansi", 0},
    {"tribbs/02-sbbs-com1-115200-19-lines", 9950},
};

class WriteBackFault : public ::testing::TestWithParam<WriteBack> {};

TEST_P(WriteBackFault, LeavesEveryFileOfTheBbsWholeAndLogsTheFailure) {
    const WriteBack& w = GetParam();
    FixtureNode node(w.fixture);
    // No account: the session goes straight to its end, and its write-back.
    writeFile(node.folder / "tolvex.dat", "Nobody Here,1\r\n");
    const auto before = filesUnder(node.drive);

    CallerSession session;
    session.doorFileSizeLimit = noRoom;
    node.start(session);
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 0);

    // Not a byte changed, and no scratch file left beside the drop file.
    EXPECT_EQ(filesUnder(node.drive), before);
    const fs::path errorLog = node.folder / "VANTRY.ERR";
    if (w.location == 0) {
        EXPECT_FALSE(fs::exists(errorLog)) << readFile(errorLog);
        return;
    }
    const std::vector<std::string> logged = linesOf(readFile(errorLog));
    ASSERT_EQ(logged.size(), 1u) << readFile(errorLog);
    EXPECT_TRUE(isErrorLogLine(logged[0], diskFull, w.location)) << logged[0];
    EXPECT_TRUE(session.consoleScreen().shows("Disk Full  Aborting.......")) << session.consoleScreen().text();
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, WriteBackFault, ::testing::ValuesIn(writeBacks));

}  // namespace
}  // namespace e2e
