#include "vantry/sysop_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "display/colour_output.h"
#include "platform/failure.h"
#include "platform/screen_model.h"
#include "vantry/framework_fixture_for_tests.h"
#include "vantry/remote_session_for_tests.h"
#include "session/time_of_day.h"

namespace vantry {
namespace {

const std::string f5 = "\x1b[15~";
const std::string f9 = "\x1b[20~";
const std::string f10 = "\x1b[21~";

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

using DosShellTest = RemoteSessionTest;

TEST_F(DosShellTest, TypingBeforeTheShellIsStillThereAfterIt) {
    fake.line.arrive("ab");
    fake.terminal.type(f5, 100);
    fake.line.arrive("\r", 1000);  // for the continue prompt after the shell
    fake.line.arrive("c\r", 2000);
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(fake.runner.shells, 1);
    EXPECT_TRUE(fake.terminal.raw);
    const size_t away = fake.line.sent.find("Sysop has exited to DOS ...");
    const size_t back = fake.line.sent.find("I'm back. Thanks for waiting!");
    ASSERT_NE(away, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(away, back);
    // The screen as it was, and the typing continued where it stopped.
    EXPECT_EQ(fake.console.rowText(1).substr(0, 4), "abc ");
}

using ShellFailureTest = testing::FrameworkTest;

TEST_F(ShellFailureTest, AShellThatCannotStartIsReportedByTheErrorTrap) {
    connect();
    door.session.inactivityTimeout = 240;
    door.session.startMinute = 600;  // the fake clock's 10:00
    door.session.logonMinute = 600;
    door.session.minutesLeft = 60;
    door.session.minutesRemaining = 60;
    fake.runner.duringShell = [] { throw platform::Failure{53}; };
    fake.terminal.type(f5, 100);
    const int exitCode = run([&] { readInput(door, {}); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(fake.files.read("VANTRY.ERR").find("ERROR #  53  in Line 1075 "), std::string::npos)
        << fake.files.read("VANTRY.ERR");
    // The console was the door's again for the error screen, and the caller
    // was not told the sysop is back.
    EXPECT_TRUE(fake.terminal.raw);
    EXPECT_EQ(fake.line.sent.find("I'm back."), std::string::npos);
}

struct ChatCase {
    const char* name;
    platform::LocalTime start;
    int16_t localDisplay;
    std::string started;
    std::string ended;
    int64_t clockChangeMs = 0;  // the time of day jumps by this much two minutes in
};

class ChatTest : public RemoteSessionTest, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatTest, AChatCostsTheCallerNothing) {
    const ChatCase& c = GetParam();
    fake.clock.set(c.start);
    s.startMinute = sessionMinute(door);
    fake.clock.stepTimeOfDay(std::chrono::milliseconds(c.clockChangeMs), 2 * 60 * 1000);
    s.localDisplay = c.localDisplay;
    s.inactivityTimeout = 30000;
    fake.terminal.type(f10, 100);
    fake.line.arrive("hello\r", 1000);
    fake.terminal.type(f10, 1500);  // no chat inside a chat
    fake.terminal.type("hi\r", 2000);
    fake.terminal.type("\x1b", 5 * 60 * 1000);
    fake.line.arrive("\r", 5 * 60 * 1000 + 1000);  // the continue prompt

    // A menu wait: its 240 seconds ran on during the chat.
    readInput(door, {.maxLength = 1, .timeoutSeconds = 240, .echoForeground = 0, .echoTyped = false});
    EXPECT_EQ(s.inputResult, "-1");

    EXPECT_EQ(s.timeDeducted, -5);
    EXPECT_EQ(s.chatActive, 0);
    EXPECT_EQ(s.localDisplay, c.localDisplay);
    const std::string& sent = fake.line.sent;
    EXPECT_EQ(count(sent, "Sysop CHAT active at "), 1u);
    const size_t started = sent.find("Sysop CHAT active at " + c.started);
    const size_t hello = sent.find("hello");
    const size_t hi = sent.find("hi", hello);
    const size_t ended = sent.find("Sysop CHAT ended at " + c.ended);
    EXPECT_LT(started, hello);
    EXPECT_LT(hello, hi);
    EXPECT_LT(hi, ended);
    EXPECT_NE(ended, std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    SysopActions, ChatTest,
    ::testing::Values(ChatCase{"BeforeEleven", {2026, 12, 20, 10, 58, 0, 0}, -1, "10:58", "11:03"},
                      ChatCase{"AcrossMidnight", {2026, 12, 20, 23, 58, 0, 0}, -1, "23:58", "00:03"},
                      ChatCase{"WithTheDisplayOff", {2026, 12, 20, 10, 58, 0, 0}, 0, "10:58", "11:03"},
                      // The times shown follow the wall clock, the refund the
                      // minutes the chat lasted.
                      ChatCase{"ClocksGoBack", {2026, 10, 25, 2, 58, 0, 0}, -1, "02:58", "02:03", -3'600'000},
                      ChatCase{"ClocksGoForward", {2026, 3, 29, 1, 58, 0, 0}, -1, "01:58", "03:03", 3'600'000},
                      ChatCase{"DateSetBackADay", {2026, 12, 20, 10, 58, 0, 0}, -1, "10:58", "11:03", -86'400'000}),
    [](const ::testing::TestParamInfo<ChatCase>& info) { return std::string(info.param.name); });

using ChatScreenTest = RemoteSessionTest;

TEST_F(ChatScreenTest, TheOtherSysopKeysWorkInsideAChat) {
    // What the caller sends from the shell on: ENTER for the shell's
    // continue prompt, a chat line, ENTER for the chat's continue prompt and
    // the end of the interrupted wait.
    fake.runner.duringShell = [&] {
        fake.line.arrive("\r");
        fake.line.arrive("still here\r", 500);
        fake.line.arrive("\r", 3000);
        fake.line.arrive("x\r", 4000);
    };
    s.printerOn = 0;
    fake.terminal.type(f10, 100);
    fake.terminal.type("\x1b[A", 200);  // Up: five minutes more
    fake.terminal.type("\x1bOR", 300);  // F3: printer on
    fake.terminal.type(f5, 400);
    fake.terminal.type("\x1b", 2000);
    EXPECT_EQ(read(), "x");

    EXPECT_EQ(s.timeDeducted, -5);
    EXPECT_EQ(s.printerOn, -1);
    EXPECT_EQ(fake.runner.shells, 1);
    const std::string& sent = fake.line.sent;
    const size_t back = sent.find("I'm back. Thanks for waiting!");
    const size_t line = sent.find("still here");
    const size_t ended = sent.find("Sysop CHAT ended at ");
    EXPECT_LT(sent.find("Sysop CHAT active at "), back);
    EXPECT_LT(back, line);
    EXPECT_LT(line, ended);
    EXPECT_NE(ended, std::string::npos);
}

TEST_F(ChatScreenTest, AfterAChatWithTheDisplayOffTheLocalScreenIsBlank) {
    s.localDisplay = 0;
    fake.terminal.type(f10);
    fake.terminal.type("\x1b", 1000);
    fake.line.arrive("\r", 2000);
    fake.line.arrive("x", 3000);
    EXPECT_EQ(read({.maxLength = 1, .echoTyped = false}), "x");
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(fake.console.rowText(row), std::string(80, ' ')) << row;
}

// The caller gets back the screen it had before the chat, also when the
// sysop had turned the local display off, and the sysop's screen is blank
// again afterwards.
TEST_F(ChatScreenTest, AChatWithTheDisplayOffRepaintsTheCallersRealScreen) {
    display::colourOutput(door, "Pick a file area", {.foreground = 14, .row = 5, .column = 3});
    fake.terminal.type(f9);
    fake.terminal.type(f10, 100);
    fake.terminal.type("\x1b", 1000);
    fake.line.arrive("\r", 2000);  // the continue prompt
    fake.line.arrive("x", 3000);
    EXPECT_EQ(read({.maxLength = 1, .echoTyped = false}), "x");
    EXPECT_EQ(s.localDisplay, 0);
    const size_t ended = fake.line.sent.find("Sysop CHAT ended at ");
    ASSERT_NE(ended, std::string::npos);
    EXPECT_NE(fake.line.sent.find("Pick a file area", ended), std::string::npos) << fake.line.sent.substr(ended);
    const size_t shownAt = fake.terminal.written.find("Pick a file area");
    EXPECT_EQ(fake.terminal.written.find("Pick a file area", shownAt + 1), std::string::npos);  // shown once, before F9
}

// A caller with an ANSI terminal, waiting at a prompt on row 5 after typing
// "ab", when the sysop steps in.
class InterruptedWaitTest : public RemoteSessionTest {
protected:
    InterruptedWaitTest() {
        s.ansiActive = -1;
        s.ansiRequested = -1;
        fake.line.arrive("ab");
    }
    // The wait, until the caller ends it with ENTER; what it returned.
    std::string waitAtThePrompt() {
        return read({.prompt = "Menu> ", .promptRow = 5, .promptColumn = 1});
    }
    // What the caller was sent from the first `from` on.
    std::string sentFrom(const std::string& from) {
        const size_t at = fake.line.sent.find(from);
        return at == std::string::npos ? "" : fake.line.sent.substr(at);
    }
    // The console's cursor once it had been sent the last `bytes`.
    std::pair<int, int> cursorAfter(const std::string& bytes) {
        const std::string& written = fake.terminal.written;
        platform::ScreenModel then;
        then.feed(written.substr(0, written.rfind(bytes) + bytes.size()));
        return {then.cursorRow(), then.cursorColumn()};
    }
};

using ShellWaitTest = InterruptedWaitTest;

TEST_F(ShellWaitTest, TheShellHasTheConsoleInItsOwnModeWhileTheLineWaitsUntouched) {
    struct During {
        bool consoleRaw = true;
        bool lineOpen = false;
        size_t sentBefore = 0;
        size_t actionsBefore = 0;
    } during;
    fake.runner.duringShell = [&] {
        during.consoleRaw = fake.terminal.raw;
        during.lineOpen = fake.line.isOpen();
        during.sentBefore = fake.line.sent.size();
        during.actionsBefore = fake.line.actions.size();
        // Ten minutes in the shell; the caller's ENTER meanwhile waits on
        // the line for the continue prompt.
        fake.clock.advance(std::chrono::minutes(10));
        fake.line.arrive("\r");
        fake.line.arrive("c\r", 1000);
    };
    fake.terminal.type(f5, 100);
    EXPECT_EQ(waitAtThePrompt(), "abc");

    EXPECT_EQ(fake.runner.shells, 1);
    EXPECT_FALSE(during.consoleRaw);
    EXPECT_TRUE(during.lineOpen);
    EXPECT_TRUE(fake.terminal.raw);
    // Nothing went to the caller while the shell ran: the next thing sent
    // after the notice is the clear screen that follows the shell.
    const std::string notice = "Sysop has exited to DOS ...";
    const size_t noticeAt = fake.line.sent.find(notice);
    ASSERT_NE(noticeAt, std::string::npos);
    const std::string afterShell = fake.line.sent.substr(during.sentBefore);
    EXPECT_EQ(afterShell.rfind("\x1b[1;37;40m\x1b[2J", 0), 0u) << afterShell.substr(0, 40);
    EXPECT_LT(noticeAt, during.sentBefore);
    EXPECT_EQ(fake.line.actions.size(), during.actionsBefore);
    for (const std::string& action : fake.line.actions) EXPECT_EQ(action.rfind("open", 0), 0u) << action;

    // The shell had a plain, whole screen; the door's screen came back.
    const std::string console = fake.terminal.written;
    EXPECT_NE(console.find("\x1b[0m\x1b[r\x1b[?25h\x1b[2J\x1b[H"), std::string::npos);
    const std::string back = sentFrom("I'm back. Thanks for waiting!");
    EXPECT_NE(back.find("\x1b[5;2f\x1b[1;37;40menu> "), std::string::npos) << back;
    EXPECT_EQ(fake.console.rowText(5).substr(0, 10), "Menu> abc ");
    // Both cursors went back behind "ab" before the caller typed on.
    const std::string cursorBack = "\x1b[5;9f\x1b[1;37;40m\x1b[0m";
    EXPECT_NE(back.find(cursorBack), std::string::npos);
    EXPECT_EQ(cursorAfter(cursorBack), std::make_pair(5, 9));
}

using ChatWaitTest = InterruptedWaitTest;

// The sysop's terminal sends UTF-8; in chat its letters beyond ASCII reach
// both screens as their CP437 characters. Outside chat they stay ignored.
TEST_F(ChatWaitTest, TheSysopsLettersBeyondAsciiReachBothScreensInChat) {
    fake.terminal.type("\xc3\xa9", 50);  // at the prompt: ignored
    fake.terminal.type(f10, 100);
    fake.terminal.type("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\r", 1000);  // "Grüß €": no euro in CP437
    fake.terminal.type("\x1b", 2000);
    fake.line.arrive("\r", 3000);  // the continue prompt
    fake.line.arrive("c\r", 4000);
    EXPECT_EQ(waitAtThePrompt(), "abc");

    const std::string chat = sentFrom("Sysop CHAT active at ");
    EXPECT_NE(chat.find("\x81"), std::string::npos) << chat;  // ü
    EXPECT_NE(chat.find("\xe1"), std::string::npos) << chat;  // ß
    EXPECT_EQ(fake.line.sent.find("\x82"), std::string::npos);  // the é typed at the prompt
    platform::ScreenModel sysop;
    const std::string& written = fake.terminal.written;
    sysop.feed(written.substr(0, written.find("Sysop CHAT ended at")));
    const char letters[] = {'G', 'r', '\x81', '\xe1', ' '};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sysop.cell(3, i + 1).character, uint8_t(letters[i])) << i;
    EXPECT_EQ(sysop.cell(3, 6).character, ' ');
}

TEST_F(ChatWaitTest, BothSidesTypeInLightGreenWithWordWrapAndOnlyTheSysopsEscapeEnds) {
    const std::string words = "the quick brown fox the quick brown fox the quick brown fox the quick brown fox";
    fake.terminal.type(f10, 100);
    fake.line.arrive(words + " jumps\r", 1000);
    fake.line.arrive("\x1b", 2000);  // the caller's ESC is no end of chat
    fake.terminal.type("hi there\r", 3000);
    fake.terminal.type("\x1b", 4000);
    fake.line.arrive("\r", 5000);  // the continue prompt
    fake.line.arrive("c\r", 6000);
    EXPECT_EQ(waitAtThePrompt(), "abc");

    const std::string chat = sentFrom("Sysop CHAT active at 10:00");
    const std::string green = "\x1b[1;32;40m";
    // The caller's line from row 3; the word that reached column 80 moved to
    // row 4, and the sysop's line followed on row 5 (both screens).
    EXPECT_NE(chat.find("\x1b[3;1f" + green + "t"), std::string::npos);
    EXPECT_NE(chat.find("\x1b[4;1f" + green + "fox"), std::string::npos);
    EXPECT_NE(chat.find("\x1b[5;1f" + green + "h"), std::string::npos);
    const size_t ended = chat.find("Sysop CHAT ended at 10:00");
    ASSERT_NE(ended, std::string::npos);
    EXPECT_LT(chat.find("\x1b[5;1f" + green + "h"), ended);
    EXPECT_EQ(s.chatActive, 0);
    // Then the continue prompt, the screen from before and the typing on.
    const std::string after = chat.substr(ended);
    const size_t prompt = after.find("ENTER\x1b[0m\x1b[1;31;40m> to Continue");
    const size_t repainted = after.find("\x1b[5;2f\x1b[1;37;40menu> ");
    EXPECT_NE(prompt, std::string::npos);
    EXPECT_LT(prompt, repainted);
    EXPECT_NE(repainted, std::string::npos);
    EXPECT_EQ(fake.console.rowText(5).substr(0, 10), "Menu> abc ");

    // The sysop's screen as the chat ended.
    const std::string& written = fake.terminal.written;
    platform::ScreenModel then;
    then.feed(written.substr(0, written.find("Sysop CHAT ended at")));
    const auto expectRow = [&](int row, const std::string& text) {
        for (size_t i = 0; i < 80; ++i) {
            const platform::Cell cell = then.cell(row, int(i) + 1);
            const char want = i < text.size() ? text[i] : ' ';
            ASSERT_EQ(char(cell.character), want) << row << "," << i + 1;
            if (want != ' ') {
                ASSERT_EQ(cell.attribute, 0x0A) << row << "," << i + 1;
            }
        }
    };
    EXPECT_EQ(then.cell(1, 1).character, 'S');
    expectRow(3, words.substr(0, words.rfind(' ') + 1));
    expectRow(4, "fox jumps");
    expectRow(5, "hi there");
}

}  // namespace
}  // namespace vantry
