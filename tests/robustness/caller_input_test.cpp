// What the caller's side puts into the door: names for its files that try to
// leave IN or to replace what is there, and a name in the drop file that
// holds terminal commands.
#include <gtest/gtest.h>

#include "tests/door_clock_for_tests.h"
#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// Everything under `folder` but the folders named.
Files filesOutside(const fs::path& folder, const std::vector<std::string>& skipped) {
    Files files;
    for (const auto& [path, content] : filesUnder(folder)) {
        const std::string top = fs::path(path).begin()->string();
        if (std::find(skipped.begin(), skipped.end(), top) == skipped.end()) files[path] = content;
    }
    return files;
}

TEST(ReceivedNames, NothingIsWrittenOutsideInAndNothingThereIsReplaced) {
    ScratchDirectory node;
    prepareNode(node.path(), "Marta Klein,10\r\n");
    writeFile(node.path() / "in" / "report.txt", "the one already here");
    const fs::path callerOut = node.path() / "caller-out";
    const fs::path callerIn = node.path() / "caller-in";
    fs::create_directories(callerIn);
    writeFile(callerOut / "sub" / "report.txt", "a newcomer of the same name");
    writeFile(callerOut / "sub" / "mail.pkt", randomBytes(40'000, 5));
    writeFile(callerOut / "escape.txt", "one folder up");
    const fs::path absolute = node.path() / "absolute" / "planted.txt";
    writeFile(absolute, "an absolute name");
    const fs::path planted = node.path() / "planted.txt";
    const Files before = filesOutside(node.path(), {"caller-out", "caller-in", "absolute"});

    CallerSession session;
    session.onTransfer = [&](Transfer transfer) {
        if (transfer == Transfer::doorSends) return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        // Full path names, as a hostile sender gives them.
        return lrzszPeer({"sh", "-c", "cd sub && exec sz -q -b -f report.txt mail.pkt ../escape.txt " +
                                          absolute.string() + " ../../escape.txt"},
                         callerOut);
    };
    session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds(180);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    // The refused name stopped the caller's sender, so the door's own send
    // that follows reaches the caller's receiver.
    EXPECT_EQ(session.transfersSeen(), 2);
    EXPECT_EQ(readFile(callerIn / "Tvnodes.714"), readFile(node.path() / "OUT" / "Tvnodes.714"));

    const Files in = folderContents(node.path() / "in");
    EXPECT_EQ(in.at("report.txt"), "the one already here");
    EXPECT_EQ(in.at("report.txt.0"), "a newcomer of the same name");
    EXPECT_EQ(in.at("mail.pkt"), readFile(callerOut / "sub" / "mail.pkt"));
    EXPECT_EQ(in.at(".tolvex"), "<folder>");  // the driver's history of what came
    EXPECT_EQ(in.size(), 4u);
    // Outside IN only what the session writes itself: the drop file it
    // hands back, its session log and the door's own standard error.
    Files after = filesOutside(node.path(), {"caller-out", "caller-in", "absolute", "in"});
    EXPECT_NE(after.at("TOLVEX.LOG").find("report.txt.0 (27, "), std::string::npos) << after.at("TOLVEX.LOG");
    after.erase("TOLVEX.LOG");
    after.erase("door-stderr.txt");
    after.erase("caller-out-lrzsz-stderr.txt");
    after.erase("caller-in-lrzsz-stderr.txt");
    EXPECT_NE(after.at("NODE1/DOOR.SYS"), before.at("NODE1/DOOR.SYS"));
    after.erase("NODE1/DOOR.SYS");
    Files expected = before;
    expected.erase("NODE1/DOOR.SYS");
    expected.erase("in/report.txt");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(readFile(absolute), "an absolute name");
    EXPECT_FALSE(fs::exists(planted));
}

TEST(DropFileText, TerminalCommandsInTheCallersNameAreShownNotObeyed) {
    // A name that would clear the sysop's screen, set its title, ring its
    // bell and step back over what is shown.
    const std::string name = "Mar\x1b[2J\x1b]0;owned\x07ta\b\b Klein";
    ScratchDirectory node;
    prepareNode(node.path(), "\"" + name + "\",10\r\n");
    const std::string dropFile = doorSysFor(name);
    writeFile(node.path() / "NODE1" / "DOOR.SYS", dropFile);

    // The countdown stands still until the caller's key is in.
    DoorClock clock(node.path() / "faked-time.txt", "2026-12-20 10:00:00");
    CallerSession session;
    session.startDoor(node.path(), {"door.cfg"}, clock.environment({{"DRIVE_C", node.path().string()}}));
    ASSERT_TRUE(session.serveUntil([&] { return session.callerScreen().shows("Ready to recive your file(s)"); }, 60));
    session.type("x");
    ASSERT_TRUE(session.serveUntil([&] { return session.callerScreen().shows("Do you wish to [C]ontune"); }, 60));
    // The status line shows the name as it stands in the drop file. The
    // caller's copy of the output goes out before the console's, so the
    // console may still be drawing when the caller has the menu.
    const std::string shownName = "Mar\u2190[2J\u2190]0;owned\u2022ta\u25d8\u25d8 Klein";
    EXPECT_TRUE(session.serveUntil(
        [&] { return session.consoleScreen().row(24).find(shownName) != std::string::npos; }, 60))
        << session.consoleScreen().row(24);
    session.type("L");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 62);

    // The farewell names the caller by the first name taken from it.
    EXPECT_TRUE(session.consoleScreen().shows("Thanks for calling, Mar^[[2J^[]0;owned^Gta^H^H!"))
        << session.consoleScreen().text();
    const std::string console = session.consoleTranscript();
    for (const char* command : {"\x1b[2J\x1b]", "\x1b]0;owned", "\a", "ta\b"}) {
        EXPECT_EQ(console.find(command), std::string::npos) << "reached the console: " << command;
    }
    // The name itself is not the door's to change.
    const std::vector<std::string> lines = linesOf(readFile(node.path() / "NODE1" / "DOOR.SYS"));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[9], name + "\r");
}

}  // namespace
}  // namespace e2e
