// Every node of the real-BBS fixtures, run by the real program as that BBS
// would start it: its drop file as the BBS wrote it, drive C: standing for
// the node's folder, and a protocol driver of the test's own that records
// how it was started. Each session must end with the exit code its BBS
// reads, without an error, and with the transfers on the caller's port. The
// door's clock stands still at the afternoon the fixtures' logon times
// belong to, and moves only when the test moves it past a countdown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

// A file the door hands back changed: the original with these changes.
struct FileBack {
    const char* file;  // under input/
    size_t lines;      // a text file's line count now; 0 for a binary record
    std::vector<std::pair<size_t, std::string>> changes;  // line number or byte offset, and what stands there
};

struct RealNode {
    const char* fixture;   // under real-bbs/
    bool remote;           // false: the BBS put the caller at the sysop's keyboard
    int port;              // the port the transfers name
    int exitCode;          // after the logoff
    const char* dropFile;  // under input/
    // After a quit to the BBS at the first countdown, at 14:40 on the day.
    std::vector<FileBack> afterQuit;
};

std::ostream& operator<<(std::ostream& out, const RealNode& node) { return out << node.fixture; }

std::string word(int value) { return {char(value & 0xff), char(value >> 8 & 0xff)}; }

const RealNode realNodes[] = {
    {"callinfo/04-wwiv-31-lines-bare-port",
     true,
     1,
     1,
     "WWIV/E/1/TEMP/callinfo.bbs",
     // All 36 lines: the blank city stripped, no minutes used by the door,
     // and the node of line 35 the 1 that line 30 sets.
     {{"WWIV/E/1/TEMP/callinfo.bbs", 36, {{3, ""}, {9, "0"}, {35, "1"}}}}},
    {"door-sys/02-sbbs-gap31-com2-115200",
     true,
     2,
     62,
     "SBBS/NODE3/DOOR.SYS",
     // 32 lines, the last call's date in the writer's form.
     {{"SBBS/NODE3/DOOR.SYS", 32, {{17, "03-12-94"}}}}},
    {"dorinfo/04-wwiv-alias-dorinfo1-lowercase",
     true,
     1,
     62,
     "WWIV/E/1/TEMP/dorinfo1.def",
     // Numbers with the blank of their sign.
     {{"WWIV/E/1/TEMP/dorinfo1.def", 12, {{11, " 30"}, {12, " 58"}}}}},
    {"gtuser/01-gt-com1-ansi", true, 1, 62, "GT/GTUSER.BBS", {}},
    {"pcboard-sys/02-pcb145-single-node-local",
     false,
     1,
     62,
     "PCB/PCBOARD.SYS",
     // The sysop flag that PCBOARD.DAT line 78 asks for, and the minutes
     // since the 09:00 logon.
     {{"PCB/PCBOARD.SYS", 0, {{8, "X"}, {54, word(340)}}}}},
    {"sfdoors/02-spitfire-local-39-lines",
     false,
     1,
     62,
     "SF/SFDOORS.DAT",
     {{"SF/SFDOORS.DAT", 33, {}}}},
    {"tribbs/02-sbbs-com1-115200-19-lines", true, 1, 62, "SBBS/NODE1/TRIBBS.SYS",
     {{"SBBS/NODE1/TRIBBS.SYS", 18, {}}}},
    {"userinfo/01-wildcat3-com1-38400",
     true,
     1,
     1,
     "WC30/WCWORK/NODE1/USERINFO.DAT",
     // The 19th line, empty: the caller did not log off.
     {{"WC30/WCWORK/NODE1/USERINFO.DAT", 19, {}}}},
    {"users-sys/01-pcb152-node1-com1-alias",
     true,
     1,
     62,
     "PCB/NODE1/USERS.SYS",
     // The minutes since the 18:30 logon of the evening before; the record
     // marked for the BBS to post, with the time of the quit before its NUL.
     // The caller's PCBoard user record goes back byte for byte.
     {{"PCB/NODE1/PCBOARD.SYS", 0, {{54, word(1210)}}},
      {"PCB/NODE1/USERS.SYS", 0, {{39, "\x01"}, {134, "14:40"}}}}},
};

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::string handedBack(const FileBack& back, const std::string& original) {
    if (back.lines == 0) {
        std::string bytes = original;
        for (const auto& [offset, text] : back.changes) bytes.replace(offset, text.size(), text);
        return bytes;
    }
    std::vector<std::string> lines = crlfLines(original);
    lines.resize(back.lines);
    for (const auto& [number, text] : back.changes) lines.at(number - 1) = text;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class RealBbsNodes : public ::testing::TestWithParam<RealNode> {
protected:
    const RealNode& node = GetParam();
    ScratchDirectory scratch;
    DoorClock clock{scratch.path() / "faked-time.txt", "2026-12-20 14:40:00"};
    fs::path folder, drive, out, record;
    std::string dropFileBefore;
    CallerSession session;

    void SetUp() override {
        scratch.copyIn(std::string(TOLVEX_FIXTURES_DIR) + "/real-bbs/" + node.fixture, "bbs");
        folder = scratch.path() / "bbs";
        drive = folder / "input";
        out = drive / "TOLVEX" / "OUT";
        writeFile(out / "714b010A.PKT", "mail for node 10");
        writeFile(out / "714b010B.PKT", "mail for node 11");
        writeFile(out / "Tvnodes.714", "node list");
        dropFileBefore = readFile(drive / node.dropFile);

        record = scratch.path() / "driver-runs.txt";
        const fs::path driver = scratch.path() / "recording-dsz";
        writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
        chmod(driver.c_str(), 0755);

        const std::string line = session.line().slavePath();
        session.startDoor(folder, {"door.cfg"},
                          clock.environment({{"DRIVE_C", drive.string()},
                                             {"COM1", line},
                                             {"COM2", line},
                                             {"DSZ", driver.string()}}));
    }

    // The caller's screen, or the sysop's for a caller at the keyboard.
    const Screen& screen() const { return node.remote ? session.callerScreen() : session.consoleScreen(); }
    void press(const std::string& keys) {
        if (node.remote) {
            session.type(keys);
        } else {
            session.typeOnConsole(keys);
        }
    }
};

TEST_P(RealBbsNodes, ASessionRunsAndEndsAsTheBbsExpects) {
    // Both countdowns run out untouched.
    for (const char* countdown : {"Ready to recive your file(s) in 3 sec.", "Ready to Send your file(s) in 3 sec."}) {
        ASSERT_TRUE(session.serveUntil([&] { return screen().shows(countdown); })) << screen().text();
        clock.advance(std::chrono::seconds(4));
    }
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text() << session.consoleScreen().text();

    EXPECT_EQ(*exitCode, node.exitCode) << readFile(folder / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
    // A caller at the keyboard on a numbered port still gets both transfers
    // on that port; only the hang-up is left out.
    const std::string port = std::to_string(node.port);
    EXPECT_EQ(readFile(record), "port " + port + " rz IN\nport " + port + " sz " + out.string() + "/714b010A.* " +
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

// The caller stops the first countdown and quits to the BBS: nothing is
// moved, and every file the BBS gave the door comes back as its format
// says, with the caller still on line.
TEST_P(RealBbsNodes, AKeyInTheFirstCountdownAndQuitHandTheFilesBackToTheBbs) {
    std::map<fs::path, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(drive))
        if (entry.is_regular_file()) before[entry.path()] = readFile(entry.path());

    ASSERT_TRUE(session.serveUntil([&] { return screen().shows("Ready to recive your file(s) in 3 sec."); }))
        << screen().text();
    press("x");
    ASSERT_TRUE(session.serveUntil([&] { return screen().shows("[Q]uit to BBS"); })) << screen().text();
    press("Q");
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << screen().text();

    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(session.callerTranscript().find("ATH1"), std::string::npos);
    std::map<fs::path, std::string> expected = before;
    for (const FileBack& back : node.afterQuit) {
        const fs::path path = drive / back.file;
        ASSERT_TRUE(before.contains(path)) << back.file;
        expected[path] = handedBack(back, before[path]);
    }
    for (const auto& [path, bytes] : expected) EXPECT_EQ(readFile(path), bytes) << path;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealBbsNodes, ::testing::ValuesIn(realNodes));

}  // namespace
}  // namespace e2e
