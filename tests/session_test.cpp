// A whole session of the real program: the caller's terminal answers the
// ANSI request, aborts the receive countdown and then leaves the menu
// unanswered until the inactivity watch ends the session. The program's clock
// stands still, so the countdown waits for the caller's key however slowly
// the test runs, and then the four idle minutes pass in one step, which the
// watch sees in the same pass of the input loop as the menu's own time-out.
#include <gtest/gtest.h>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

TEST(Session, AnUnansweredMenuEndsByInactivityAndRestoresEverything) {
    ScratchDirectory node;
    prepareNode(node.path(), "\"Marta Klein\",10\r\n");
    DoorClock clock(node.path() / "faked-time.txt", "2026-12-20 10:00:00");
    CallerSession session;
    session.startDoor(node.path(), {"door.cfg"}, clock.environment({{"DRIVE_C", node.path().string()}}));
    const Screen& caller = session.callerScreen();

    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Ready to recive your file(s) in 3 sec."); }))
        << caller.text();
    // The sysop sees the caller on the status line while the door runs. The
    // caller's copy of the output goes out first, so the console may still be
    // drawing the line when the caller has the countdown.
    const auto statusLineShows = [&](const std::string& text) {
        return session.consoleScreen().row(24).find(text) != std::string::npos;
    };
    EXPECT_TRUE(session.serveUntil([&] { return statusLineShows("(38400) Marta Klein") && statusLineShows("Tolvex v1.0"); }, 60))
        << session.consoleScreen().text();
    EXPECT_FALSE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));  // raw while it runs
    session.type("x");

    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Do you wish to [C]ontune [Q]uit to BBS [L]og out."); }))
        << caller.text();
    clock.advanceWhileWaiting(session.door().pid(), std::chrono::minutes(5));
    // Line noise wakes the waiting door at once; a control byte is no key and
    // no activity.
    session.type(std::string(1, '\0'));
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << caller.text();
    EXPECT_EQ(*exitCode, 0);

    const std::string screen = caller.text();
    EXPECT_NE(screen.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Thank you for using Tolvex"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Please wait while Stonemere BBS reloads."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Send Now!!!!"), std::string::npos);
    EXPECT_EQ(session.transfersSeen(), 0);
    EXPECT_EQ(session.callerTranscript().find("ATH1"), std::string::npos);  // not logged off

    // DOOR.SYS comes back in the writer's form, for the same caller.
    const std::string dropFile = readFile(node.path() / "NODE1" / "DOOR.SYS");
    EXPECT_EQ(dropFile.substr(0, 7), "COM1:\r\n");
    EXPECT_NE(dropFile.find("\r\nMarta Klein\r\n"), std::string::npos);
    EXPECT_NE(dropFile.find("\r\n03-12-94\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

}  // namespace
}  // namespace e2e
