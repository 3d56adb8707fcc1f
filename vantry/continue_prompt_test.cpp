/*
 * Calls pressEnterPrompt with keys queued on a fake line and terminal, and checks the bytes sent,
 * the screen rows and the session's cursor fields, with ANSI and without. The fixture connects a
 * caller and sets the time limits; ansi() and at() choose the terminal and the cursor position
 * before the call.
 */
#include "vantry/continue_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "vantry/framework_fixture_for_tests.h"
#include "session/time_of_day.h"

namespace vantry {
namespace {

// 27 blanks and 27 characters of text, which leave the cursor in column 55.
const std::string plainPrompt = std::string(27, ' ') + " Press <ENTER> to Continue ";

class ContinuePromptTest : public testing::FrameworkTest {
protected:
    ContinuePromptTest() {
        connect();
        Session& s = door.session;
        s.minutesLeft = 60;
        s.minutesRemaining = 60;
        s.startMinute = minuteOfDay(door);
        // In seconds: the 4.0 minutes that the timeout test looks for.
        s.inactivityTimeout = 240;
    }
    void ansi() {
        door.session.ansiActive = -1;
        door.session.ansiRequested = -1;
    }
    void at(int16_t row, int16_t col) {
        door.session.cursorRow = row;
        door.session.cursorCol = col;
    }
};

TEST_F(ContinuePromptTest, AnsiPromptIsCentredOnTheLastRowAndErasedAfterEnter) {
    ansi();
    at(10, 7);
    fake.line.arrive("x\r", 100);
    pressEnterPrompt(door);

    // Half of the 53 columns left over, rounded down, gives column 26.
    EXPECT_NE(fake.line.sent.find("\x1b[23;26f"), std::string::npos) << fake.line.sent;  // 27 visible characters
    EXPECT_NE(fake.line.sent.find("ENTER"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("%}"), std::string::npos);
    EXPECT_EQ(fake.console.rowText(23), std::string(80, ' '));
    EXPECT_EQ(door.session.cursorRow, 10);
    EXPECT_EQ(door.session.cursorCol, 7);
    EXPECT_EQ(door.session.suppressNextNewline, 0);
}

TEST_F(ContinuePromptTest, AnsiPromptOnTheLastRowScrollsFirst) {
    ansi();
    at(23, 40);
    fake.terminal.type("\r", 100);  // the sysop presses ENTER
    pressEnterPrompt(door);
    EXPECT_EQ(fake.line.sent.find("\r\n"), 0u);
    // Back to column 1 and not 40, because the position is saved after the scroll.
    EXPECT_EQ(door.session.cursorRow, 23);
    EXPECT_EQ(door.session.cursorCol, 1);
}

TEST_F(ContinuePromptTest, PlainPromptStartsANewLineAndHidesWhatIsTyped) {
    for (int16_t row : {5, 23}) {
        // A new platform for each row, so that sent starts empty and holds this one prompt.
        platform::FakePlatform platform;
        Door plain(platform.services);
        plain.session = door.session;
        plain.session.cursorRow = row;
        plain.session.cursorCol = 12;
        platform.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        platform.line.arrive("abc\r", 100);
        pressEnterPrompt(plain);
        const std::string& sent = platform.line.sent;
        if (row < 23) {
            EXPECT_EQ(sent, "\r\n" + plainPrompt);
        }
        // On the last row the output scrolls the screen instead.
        ASSERT_GE(sent.size(), plainPrompt.size() + 2) << "row " << row;
        EXPECT_EQ(sent.substr(sent.size() - plainPrompt.size() - 2), "\r\n" + plainPrompt) << "row " << row;
        // The prompt begins with blanks, so this allows nothing but line breaks before it.
        EXPECT_EQ(sent.find_first_not_of("\r\n"), sent.find(plainPrompt)) << "row " << row;
        EXPECT_EQ(plain.session.cursorCol, 1 + int16_t(plainPrompt.size())) << "row " << row;
        EXPECT_EQ(plain.session.inputResult, "abc") << "row " << row;
    }
}

// Nothing typed at the prompt is shown, so a backspace has nothing on either
// screen to erase: the prompt's own text stays whole.
TEST_F(ContinuePromptTest, BackspaceLeavesThePromptWhole) {
    at(5, 1);
    // One backspace more than there are letters, and then one from the sysop's side on an input
    // that is already empty.
    fake.line.arrive("ab\b\b\b", 100);
    fake.terminal.type("\b", 200);
    fake.line.arrive("c\r", 300);
    pressEnterPrompt(door);
    EXPECT_EQ(fake.line.sent, "\r\n" + plainPrompt);
    EXPECT_EQ(fake.console.rowText(6).substr(0, plainPrompt.size()), plainPrompt);
    EXPECT_EQ(door.session.inputResult, "c");
}

TEST_F(ContinuePromptTest, UnattendedPromptTimesOut) {
    at(5, 1);
    // No key arrives on either side, so the wait runs into the inactivity limit; the session ends
    // through run with exit code 0.
    EXPECT_EQ(run([&] { pressEnterPrompt(door); }), 0);
    EXPECT_NE(fake.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
}

}  // namespace
}  // namespace vantry
