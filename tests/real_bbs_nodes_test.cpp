// Every node of the real-BBS fixtures, run by the real program as that BBS
// would start it: its drop file as the BBS wrote it, drive C: standing for
// the node's folder, and a protocol driver of the test's own that records
// how it was started. Each session must end with the exit code its BBS
// reads, without an error, and with the transfers on the caller's port. The
// clock is set to the afternoon the fixtures' logon times belong to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/node_setup.h"

namespace e2e {
namespace {

struct RealNode {
    const char* fixture;   // under real-bbs/
    bool remote;           // false: the BBS put the caller at the sysop's keyboard
    int port;              // the port the transfers name
    int exitCode;          // after the logoff
    const char* dropFile;  // under input/
};

std::ostream& operator<<(std::ostream& out, const RealNode& node) { return out << node.fixture; }

const RealNode realNodes[] = {
    {"callinfo/04-wwiv-31-lines-bare-port", true, 1, 1, "WWIV/E/1/TEMP/callinfo.bbs"},
    {"door-sys/02-sbbs-gap31-com2-115200", true, 2, 62, "SBBS/NODE3/DOOR.SYS"},
    {"dorinfo/04-wwiv-alias-dorinfo1-lowercase", true, 1, 62, "WWIV/E/1/TEMP/dorinfo1.def"},
    {"gtuser/01-gt-com1-ansi", true, 1, 62, "GT/GTUSER.BBS"},
    {"pcboard-sys/02-pcb145-single-node-local", false, 1, 62, "PCB/PCBOARD.SYS"},
    {"sfdoors/02-spitfire-local-39-lines", false, 1, 62, "SF/SFDOORS.DAT"},
    {"tribbs/02-sbbs-com1-115200-19-lines", true, 1, 62, "SBBS/NODE1/TRIBBS.SYS"},
    {"userinfo/01-wildcat3-com1-38400", true, 1, 1, "WC30/WCWORK/NODE1/USERINFO.DAT"},
    {"users-sys/01-pcb152-node1-com1-alias", true, 1, 62, "PCB/NODE1/USERS.SYS"},
};

class RealBbsNodes : public ::testing::TestWithParam<RealNode> {};

TEST_P(RealBbsNodes, ASessionRunsAndEndsAsTheBbsExpects) {
    const RealNode& node = GetParam();
    ScratchDirectory scratch;
    scratch.copyIn(std::string(TOLVEX_FIXTURES_DIR) + "/real-bbs/" + node.fixture, "bbs");
    const fs::path folder = scratch.path() / "bbs";
    const fs::path drive = folder / "input";
    const fs::path out = drive / "TOLVEX" / "OUT";
    writeFile(out / "714b010A.PKT", "mail for node 10");
    writeFile(out / "714b010B.PKT", "mail for node 11");
    writeFile(out / "Tvnodes.714", "node list");
    const std::string dropFileBefore = readFile(drive / node.dropFile);

    const fs::path record = scratch.path() / "driver-runs.txt";
    const fs::path driver = scratch.path() / "recording-dsz";
    writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
    chmod(driver.c_str(), 0755);

    CallerSession session;
    const std::string line = session.line().slavePath();
    session.startDoor(folder, {"door.cfg"},
                      {{"DRIVE_C", drive.string()},
                       {"COM1", line},
                       {"COM2", line},
                       {"DSZ", driver.string()},
                       {"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
                       {"FAKETIME", "@2026-12-20 14:40:00"},
                       {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text() << session.consoleScreen().text();

    EXPECT_EQ(*exitCode, node.exitCode) << readFile(folder / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
    // A caller at the keyboard on a numbered port still gets both transfers
    // on that port; only the hang-up is left out.
    const std::string port = std::to_string(node.port);
    EXPECT_EQ(readFile(record), "port " + port + " rz in\nport " + port + " sz " + out.string() + "/714b010A.* " +
                                    out.string() + "/Tvnodes.714\n");
    EXPECT_FALSE(fs::exists(out / "714b010A.PKT"));
    EXPECT_TRUE(session.consoleScreen().shows("Thanks for calling, ")) << session.consoleScreen().text();
    if (node.remote) {
        EXPECT_TRUE(session.callerScreen().shows("Thanks for calling, ")) << session.callerScreen().text();
        EXPECT_NE(session.callerTranscript().find("ATH1\r\n"), std::string::npos);
    } else {
        EXPECT_TRUE(session.callerTranscript().empty());
    }
    EXPECT_TRUE(fs::exists(out / "714b010B.PKT"));
    EXPECT_TRUE(fs::exists(out / "Tvnodes.714"));
    // The drop file goes back to the BBS (GTUSER.BBS is never written).
    const std::string dropFileAfter = readFile(drive / node.dropFile);
    EXPECT_FALSE(dropFileAfter.empty());
    if (std::string(node.fixture).starts_with("gtuser")) {
        EXPECT_EQ(dropFileAfter, dropFileBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealBbsNodes, ::testing::ValuesIn(realNodes));

}  // namespace
}  // namespace e2e
