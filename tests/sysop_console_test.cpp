// The sysop steps into a real session from the console while the caller sits
// at the menu: a chat typed on both keyboards, then a step out to the shell.
// Both screens are watched through terminal models. The door's clock stands
// still, so the countdown waits for the caller's key and the menu for its
// answer however slowly the test runs.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/door_clock_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

// Keys as the sysop's terminal sends them.
const std::string f5 = "\x1b[15~";
const std::string f10 = "\x1b[21~";
const std::string escape = "\x1b";

const std::string menu = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";

// The sysop's shell: it notes the terminal mode it found, says it is there,
// and leaves once the sysop has typed a line.
const std::string shellScript =
    "#!/bin/sh\n"
    "stty -a > shell-mode.txt 2>&1\n"
    "echo 'sysop shell ready'\n"
    "read answer\n"
    "echo \"$answer\" > shell-answer.txt\n";

termios modeOf(int fd) {
    termios mode{};
    tcgetattr(fd, &mode);
    return mode;
}

// Where `text` starts on the screen, 1-based; {0, 0} when it is not shown.
std::pair<int, int> find(const Screen& screen, const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
        const size_t at = screen.row(row).find(text);
        if (at != std::string::npos) return {row, int(at) + 1};
    }
    return {0, 0};
}

// Every visible character of `text` on the screen is light green.
bool shownInLightGreen(const Screen& screen, const std::string& text) {
    const auto [row, column] = find(screen, text);
    if (row == 0) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const VTermScreenCell cell = screen.cell(row, column + int(i));
        if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return false;
        const int colour = cell.fg.indexed.idx;
        if (colour != 10 && !(colour == 2 && cell.attrs.bold)) return false;
    }
    return true;
}

class SysopConsole : public ::testing::Test {
protected:
    SysopConsole() {
        prepareNode(node.path(), "\"Marta Klein\",10\r\n");
        writeFile(node.path() / "sysop-shell.sh", shellScript);
        chmod((node.path() / "sysop-shell.sh").c_str(), 0755);
    }

    void sysopTypes(const std::string& keys) {
        ASSERT_EQ(write(session.console().master(), keys.data(), keys.size()), ssize_t(keys.size()));
    }
    bool bothShow(const std::string& text) { return caller().shows(text) && console().shows(text); }
    bool serveUntilBothShow(const std::string& text) {
        return session.serveUntil([&] { return bothShow(text); }, 30);
    }
    // Serves the door for a while, whatever it does.
    void serveFor(int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        session.serveUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    // The menu is back on both screens, with nothing left of `gone` and both
    // cursors where they were before it.
    bool backAtTheMenu(const std::string& gone, std::pair<int, int> callerCursor, std::pair<int, int> consoleCursor) {
        return bothShow(menu) && !caller().shows(gone) && !console().shows(gone) &&
               caller().cursor() == callerCursor && console().cursor() == consoleCursor;
    }
    const Screen& caller() { return session.callerScreen(); }
    const Screen& console() { return session.consoleScreen(); }
    std::string screens() { return "caller:\n" + caller().text() + "console:\n" + console().text(); }

    ScratchDirectory node;
    DoorClock clock{node.path() / "faked-time.txt", "2026-12-20 10:00:00"};
    CallerSession session;
};

TEST_F(SysopConsole, AChatAndAShellFromTheConsoleLeaveTheCallerWhereItWas) {
    session.startDoor(node.path(), {"door.cfg"},
                      clock.environment({{"DRIVE_C", node.path().string()},
                                         {"SHELL", (node.path() / "sysop-shell.sh").string()}}));

    // The caller stops the receive countdown and sits at the menu.
    ASSERT_TRUE(session.serveUntil([&] { return caller().shows("Ready to recive your file(s) in 3 sec."); }, 60))
        << screens();
    session.type("x");
    // The console's copy of the output goes out after the caller's, so both
    // cursors meet once the console has caught up.
    ASSERT_TRUE(session.serveUntil([&] { return bothShow(menu) && caller().cursor() == console().cursor(); }, 30))
        << screens();
    const std::pair<int, int> callerCursor = caller().cursor();
    const std::pair<int, int> consoleCursor = console().cursor();

    // Chat: both keyboards type into it; the caller's ESC does not end it.
    sysopTypes(f10);
    ASSERT_TRUE(serveUntilBothShow("Sysop CHAT active at ")) << screens();
    EXPECT_TRUE(std::regex_search(caller().row(1), std::regex("^ *Sysop CHAT active at [0-2][0-9]:[0-5][0-9]$")))
        << caller().row(1);
    session.type("Hello from Marta\r");
    ASSERT_TRUE(serveUntilBothShow("Hello from Marta")) << screens();
    session.type(escape);
    sysopTypes(f10);  // no chat inside the chat
    sysopTypes("Hi Marta, Ellen here\r");
    ASSERT_TRUE(serveUntilBothShow("Hi Marta, Ellen here")) << screens();
    for (const Screen* screen : {&caller(), &console()}) {
        EXPECT_TRUE(shownInLightGreen(*screen, "Hello from Marta")) << screen->text();
        EXPECT_TRUE(shownInLightGreen(*screen, "Hi Marta, Ellen here")) << screen->text();
        EXPECT_EQ(find(*screen, "Hello from Marta").first, 3);
        EXPECT_EQ(find(*screen, "Hi Marta, Ellen here").first, 4);
    }
    EXPECT_FALSE(caller().shows("Sysop CHAT ended at "));

    // The sysop's ESC ends it; after the continue prompt the menu is back.
    sysopTypes(escape);
    ASSERT_TRUE(serveUntilBothShow("Sysop CHAT ended at ")) << screens();
    ASSERT_TRUE(serveUntilBothShow("Press <ENTER> to Continue")) << screens();
    session.type("\r");
    ASSERT_TRUE(session.serveUntil([&] { return backAtTheMenu("Sysop CHAT", callerCursor, consoleCursor); }, 30))
        << screens();
    EXPECT_NE(console().row(24).find("(38400) Marta Klein"), std::string::npos) << console().text();

    // The shell: on the console in its own mode, the caller's line left be.
    const termios lineMode = modeOf(session.line().slave());
    sysopTypes(f5);
    ASSERT_TRUE(session.serveUntil([&] { return console().shows("sysop shell ready"); }, 30)) << screens();
    EXPECT_TRUE(caller().shows("Sysop has exited to DOS ...")) << caller().text();
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
    const size_t sentBeforeShell = session.lineTranscript().size();
    serveFor(500);
    EXPECT_EQ(session.lineTranscript().size(), sentBeforeShell);
    EXPECT_TRUE(sameMode(modeOf(session.line().slave()), lineMode));
    sysopTypes("goodbye\r");  // a line as a terminal in its normal mode takes it

    ASSERT_TRUE(serveUntilBothShow("I'm back. Thanks for waiting!")) << screens();
    EXPECT_EQ(readFile(node.path() / "shell-answer.txt"), "goodbye\n");
    const std::string shellMode = readFile(node.path() / "shell-mode.txt");
    EXPECT_TRUE(std::regex_search(shellMode, std::regex("(^|[ \n])icanon")) &&
                std::regex_search(shellMode, std::regex("(^|[ \n])echo")))
        << shellMode;
    EXPECT_FALSE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));  // raw again
    ASSERT_TRUE(serveUntilBothShow("Press <ENTER> to Continue")) << screens();
    session.type("\r");
    ASSERT_TRUE(session.serveUntil([&] { return backAtTheMenu("I'm back.", callerCursor, consoleCursor); }, 30))
        << screens();

    // The menu still takes the caller's answer.
    session.type("Q");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << screens();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
}

}  // namespace
}  // namespace e2e
