// The real program through the autumn change of the clocks in Berlin: the
// door starts a few seconds before 03:00 summer time and the caller sits at
// the menu while the clocks go back to 02:00. The door's clocks stand still
// and step together over the 15 seconds that really pass across the change,
// so the change costs the test no waiting and the countdown waits for the
// caller's key.
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

const std::string menu = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";
const std::string home = "\x1b[H";

// 02:59:50 summer time and 02:00:05 winter time on 25 October 2026. The hour
// after the change reads the same twice, so the faked clock is given in
// seconds since 1970 rather than as a local time.
constexpr time_t beforeTheChange = 1'792'889'990;
constexpr time_t afterTheChange = 1'792'890'005;

int minutesShown(const std::string& row25) { return std::stoi(row25.substr(69, 4)); }

// The status line's second row, drawn up to its time of day at the end.
bool wholeStatusRow(const std::string& row25) {
    return row25.find("HOME=Help") != std::string::npos &&
           std::regex_search(row25, std::regex("[0-9][0-9]:[0-9][0-9]$"));
}

TEST(ClockChange, TheClocksGoingBackAtTheMenuEndNothingAndChargeNothing) {
    ScratchDirectory node;
    prepareNode(node.path(), "\"Marta Klein\",10\r\n");
    DoorClock clock(node.path() / "faked-time.txt", beforeTheChange);
    CallerSession session;
    session.startDoor(node.path(), {"door.cfg"},
                      clock.environment({{"DRIVE_C", node.path().string()}, {"TZ", "Europe/Berlin"}}));
    const Screen& caller = session.callerScreen();
    const Screen& console = session.consoleScreen();

    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Ready to recive your file(s) in 3 sec."); }))
        << caller.text();
    session.type("x");
    ASSERT_TRUE(session.serveUntil([&] { return caller.shows(menu); })) << caller.text();
    // The console's copy of the output goes out after the caller's.
    ASSERT_TRUE(session.serveUntil([&] {
        return console.shows(menu) && console.row(24).find("02:59") != std::string::npos &&  // the logon time
               wholeStatusRow(console.row(25));
    }, 30)) << console.text();
    const int minutesBefore = minutesShown(console.row(25));

    clock.advanceWhileWaiting(session.door().pid(), std::chrono::seconds(afterTheChange - beforeTheChange));
    // The sysop's Home key wakes the door: its first pass after the change
    // checks the time limits before it shows the help bar, and its second
    // draws the status line anew.
    session.typeOnConsole(home);
    ASSERT_TRUE(session.serveUntil([&] { return console.shows("F10=Chat"); }, 30)) << console.text();
    session.typeOnConsole(home);
    ASSERT_TRUE(session.serveUntil([&] { return wholeStatusRow(console.row(25)); }, 30)) << console.text();
    EXPECT_EQ(console.row(25).substr(74, 5), "02:00") << console.text();  // the time of day shown follows
    // Seconds passed, not an hour or a day: at most the minute the door's
    // own clock turned over.
    const int minutesAfter = minutesShown(console.row(25));
    EXPECT_GE(minutesAfter, minutesBefore - 1) << console.text();

    session.type("Q");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << caller.text();
    EXPECT_EQ(*exitCode, 0);
    const std::string screen = caller.text();
    EXPECT_EQ(screen.find("Keyboard timeout"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Sorry, but your time has expired!"), std::string::npos) << screen;
    // DOOR.SYS goes back with the minutes the caller really has left.
    const std::string dropFile = readFile(node.path() / "NODE1" / "DOOR.SYS");
    EXPECT_NE(dropFile.find("\r\n" + std::to_string(minutesAfter) + "\r\n"), std::string::npos)
        << dropFile;
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
    // The sysop's terminal is left without the status rows.
    EXPECT_EQ(console.row(24).find_first_not_of(' '), std::string::npos) << console.text();
    EXPECT_EQ(console.row(25).find_first_not_of(' '), std::string::npos) << console.text();
}

}  // namespace
}  // namespace e2e
