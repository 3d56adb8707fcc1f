// A line the BBS hands over that cannot carry a caller, as a real BBS might
// set it up wrongly: the session ends at once, and both the console and the
// session log say why, where before it ran without a word or crawled.
#include <gtest/gtest.h>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

// /FD with standard input and output at /dev/null.
TEST(RefusedLines, StandardStreamsThatAreNoLineEndTheSessionWithTheReason) {
    ScratchDirectory node;
    prepareNode(node.path(), "Marta Klein,10\r\n");
    CallerSession session;
    session.handLineOver(HandOver::standardStreams);
    session.doorStreamsFrom = "/dev/null";
    session.startDoor(node.path(), {"door.cfg", "/FD"}, {{"DRIVE_C", node.path().string()}, {"DSZ", "/bin/true"}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << "the node is held";
    EXPECT_EQ(*exitCode, 0);
    const std::string reason = "Standard input is a device, not a terminal, socket or pipe";
    EXPECT_NE(session.consoleTranscript().find("Fossil driver not initialized!"), std::string::npos);
    EXPECT_NE(session.consoleTranscript().find(reason), std::string::npos) << session.consoleScreen().text();
    const std::string log = readFile(node.path() / "TOLVEX.LOG");
    const std::vector<std::string> lines = linesOf(log);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find("] session: \"Marta Klein\", ended before the account lookup, drop file "),
              std::string::npos)
        << log;
    EXPECT_NE(lines[0].find(", line: " + reason), std::string::npos) << log;
    EXPECT_NE(lines[1].find("] done (no node, end Y, "), std::string::npos) << log;
}

// VANTRY_CONSOLE naming the caller's own terminal: the sysop's keys would
// be the caller's bytes. The door takes no console there and ends at start-up.
TEST(RefusedLines, AConsoleThatIsTheLineItselfEndsTheSessionWithTheReason) {
    ScratchDirectory node;
    prepareNode(node.path(), "Marta Klein,10\r\n");
    CallerSession session;
    session.handLineOver(HandOver::standardStreams);
    session.startDoor(node.path(), {"door.cfg", "/FD"},
                      {{"DRIVE_C", node.path().string()}, {"DSZ", "/bin/true"},
                       {"VANTRY_CONSOLE", session.line().slavePath()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << "the node is held";
    EXPECT_EQ(*exitCode, 0);
    const std::string reason = "VANTRY_CONSOLE names " + session.line().slavePath() + ", the caller's line itself";
    EXPECT_NE(readFile(node.path() / "door-stderr.txt").find(reason + ": no console."), std::string::npos);
    const std::string log = readFile(node.path() / "TOLVEX.LOG");
    EXPECT_NE(log.find("] failed: Device unavailable (error 68 at location 21): " + reason), std::string::npos) << log;
    const std::vector<std::string> errors = linesOf(readFile(node.path() / "VANTRY.ERR"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(isErrorLogLine(errors[0], 68, 21)) << errors[0];
    // Nothing of the error screen went to the caller.
    EXPECT_EQ(session.lineTranscript().find("Aborting"), std::string::npos) << session.lineTranscript();
}

}  // namespace
}  // namespace e2e
