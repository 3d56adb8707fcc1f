/*
 * Checks the sysop's hot keys from end to end: keys go into the fake terminal as raw byte
 * sequences, a read of the caller's line picks them up and has them dispatched, and the tests then
 * compare session fields, console rows and the bytes sent to the caller. Keys must be queued
 * before the read starts, because dispatch happens inside it, and an ENTER must follow them so
 * that the read returns. An overflow or a session end leaves the read as an exception instead. In
 * the switch fields -1 means on and 0 off.
 */
#include "vantry/sysop_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "display/colour_output.h"
#include "platform/failure.h"
#include "vantry/remote_session_for_tests.h"

namespace vantry {
namespace {

// The keys as the sysop's terminal (xterm) sends them.
const std::string upKey = "\x1b[A";
const std::string downKey = "\x1b[B";
const std::string leftKey = "\x1b[D";
const std::string rightKey = "\x1b[C";
const std::string homeKey = "\x1b[1~";
const std::string f3Key = "\x1bOR";
const std::string f4Key = "\x1bOS";
const std::string f7Key = "\x1b[18~";
const std::string f8Key = "\x1b[19~";
const std::string f9Key = "\x1b[20~";
// Alt is sent as ESC before the plain letter, so these two bytes have to arrive at the dispatcher
// as altX, 11520 = 45 x 256, not as ESC followed by a typed x.
const std::string altXKey = "\x1bx";
const std::string altNKey = "\x1bn";
// Also the first byte of the sequences above, so it counts as the ESC key only when no sequence
// follows.
const std::string escapeKey = "\x1b";

// Every key goes the way it goes in a session: typed on the console while
// the input engine waits for the caller's line, which ENTER then ends.
class SysopKeysTest : public RemoteSessionTest {
protected:
    // The ENTER is timed after the keys, so they are handled while the read is still waiting.
    // Several keys may be joined in one string, as in rightKey + rightKey.
    void press(const std::string& keys) {
        fake.terminal.type(keys, 100);
        fake.line.arrive("\r", 200);
        read();
    }
    // Rows and columns count from 1 as on the screen, while substr counts from 0: column 71 with
    // width 3 takes offsets 70 to 72. The row is the caller's choice.
    std::string bottomRow(int row, int column, int width) {
        return fake.console.rowText(row).substr(size_t(column - 1), size_t(width));
    }
};

// Up deducts -5 and Down 5, so the sum is -5 - 5 + 5 = -5, and a negative deduction adds time: 60
// + 5 = 65. The row is read without any further key, which proves that the arrows redraw the
// status line themselves.
TEST_F(SysopKeysTest, TwoUpsAndADownGiveFiveMinutesShownAtOnce) {
    s.minutesLeft = 60;
    fake.terminal.type(upKey, 100);
    fake.terminal.type(upKey, 200);
    fake.terminal.type(downKey, 300);
    fake.terminal.type("\r", 400);
    read();
    EXPECT_EQ(s.timeDeducted, -5);
    EXPECT_EQ(s.minutesRemaining, 65);
    EXPECT_EQ(bottomRow(25, 71, 3), " 65");
}

TEST_F(SysopKeysTest, LeftAndRightChangeTheSecurityLevelOnTheStatusLine) {
    s.securityLevel = 10;
    press(rightKey + rightKey);
    EXPECT_EQ(s.securityLevel, 12);
    EXPECT_EQ(bottomRow(25, 15, 9), "Sec(0)=12");
    press(leftKey);
    EXPECT_EQ(s.securityLevel, 11);
    EXPECT_EQ(bottomRow(25, 15, 9), "Sec(0)=11");
}

// Minutes and levels past their range are an overflow, and the value stays.
struct RangeCase {
    // Each case starts one value within a single key press of its limit and leaves the other at 0,
    // so only one of the two range checks can fail. For example, 32765 + 5 = 32770 is above the
    // int16_t maximum of 32767, and -32766 - 5 = -32771 is below -32768.
    const char* name;
    int16_t timeDeducted;
    int32_t securityLevel;
    std::string key;
};

class RangeTest : public SysopKeysTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, ChangesBeyondTheRangeAreAnOverflow) {
    const RangeCase& c = GetParam();
    s.timeDeducted = c.timeDeducted;
    s.securityLevel = c.securityLevel;
    try {
        press(c.key);
        // Reached only when the key went through without an exception; FAIL also leaves the test,
        // so the checks below do not run then.
        FAIL() << "no failure";
    } catch (const platform::Failure& f) {
        EXPECT_EQ(f.code, 6);
    }
    // The failure has to come before anything is stored. For the level, adjust adds in int64_t and
    // tests the sum before it assigns.
    EXPECT_EQ(s.timeDeducted, c.timeDeducted);
    EXPECT_EQ(s.securityLevel, c.securityLevel);
}

INSTANTIATE_TEST_SUITE_P(
    SysopKeys, RangeTest,
    ::testing::Values(RangeCase{"TimeTaken", 32765, 0, downKey}, RangeCase{"TimeGiven", -32766, 0, upKey},
                      RangeCase{"LevelRaised", 0, std::numeric_limits<int32_t>::max(), rightKey},
                      RangeCase{"LevelLowered", 0, std::numeric_limits<int32_t>::min(), leftKey}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

struct SwitchCase {
    const char* name;
    std::string key;
    int16_t Session::*field;
    // The 1-based column of the letter between the brackets. In "  F3=Print[N]" two blanks and
    // eight characters come before the bracket in column 11, which puts the letter in column 12.
    int helpBarColumn;
};

class SwitchKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchKeyTest, FlipsTheSwitchAndShowsTheHelpBarWithIt) {
    const SwitchCase& c = GetParam();
    struct Step {
        int16_t before;
        int16_t after;
        char shown;
    };
    // Only exactly -1 counts as on, so a stray 5 is treated as off and becomes -1, not 0.
    for (const Step& step : {Step{-1, 0, 'N'}, Step{0, -1, 'Y'}, Step{5, -1, 'Y'}}) {
        s.*c.field = step.before;
        // A plain toggle would swap a bar that is already up for the status line; flipSwitch
        // clears this field first so that the toggle always ends with the bar shown.
        s.helpBarShown = 1;  // shown again even when it was already up
        press(c.key);
        EXPECT_EQ(s.*c.field, step.after);
        EXPECT_EQ(s.helpBarShown, 1);
        EXPECT_EQ(bottomRow(25, c.helpBarColumn, 1), std::string(1, step.shown));
    }
}

INSTANTIATE_TEST_SUITE_P(SysopKeys, SwitchKeyTest,
                         ::testing::Values(SwitchCase{"F3Printer", f3Key, &Session::printerOn, 12},
                                           SwitchCase{"F4PageBell", f4Key, &Session::pageBell, 24},
                                           SwitchCase{"F7CallerAlarm", f7Key, &Session::callerAlarm, 47}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// F3 turns the printer off and brings the help bar up by itself, so the first HOME takes the bar
// away and the second returns it, still showing the N.
TEST_F(SysopKeysTest, HomeSwapsBetweenHelpBarAndStatusLine) {
    s.printerOn = -1;
    press(f3Key);
    EXPECT_EQ(bottomRow(25, 1, 13), "  F3=Print[N]");
    press(homeKey);
    EXPECT_EQ(s.helpBarShown, 0);
    EXPECT_EQ(bottomRow(25, 60, 9), "HOME=Help");
    press(homeKey);
    EXPECT_EQ(s.helpBarShown, 1);
    EXPECT_EQ(bottomRow(25, 1, 13), "  F3=Print[N]");
}

struct FlagCase {
    const char* name;
    DropFileKind kind;
    std::string key;
    std::string before;
    std::string after;
    // Defaults to -1, display on, so only the case with the display off has to name it.
    int16_t localDisplay = -1;
};

class PcbFlagTest : public SysopKeysTest, public ::testing::WithParamInterface<FlagCase> {};

// The field holds one letter at a time: Alt+N over "X" replaces it with "N", and pressing the
// letter already held leaves a single blank, not an empty string.
TEST_P(PcbFlagTest, FlipsOnlyForPcboardKindsAndRefreshesWhenShown) {
    const FlagCase& c = GetParam();
    s.dropFileKind = c.kind;
    s.pcbSysopFlag = c.before;
    s.localDisplay = c.localDisplay;
    const int draws = statusLineDraws();
    press(c.key);
    EXPECT_EQ(s.pcbSysopFlag, c.after);
    // The redraw depends on the display alone, so it is expected even for the kinds whose flag
    // stays as it was. Counting from draws leaves out whatever was drawn during setup.
    EXPECT_EQ(statusLineDraws(), draws + (c.localDisplay == -1 ? 1 : 0));
}

using K = DropFileKind;
INSTANTIATE_TEST_SUITE_P(SysopKeys, PcbFlagTest,
                         ::testing::Values(FlagCase{"AltXSets", K::pcboardSys, altXKey, " ", "X"},
                                           FlagCase{"AltXClears", K::usersSys, altXKey, "X", " "},
                                           FlagCase{"AltNSets", K::usersSys, altNKey, "X", "N"},
                                           FlagCase{"AltNClears", K::pcboardSys, altNKey, "N", " "},
                                           FlagCase{"DoorSysKeepsTheFlag", K::doorSys, altXKey, "X", "X"},
                                           FlagCase{"OtherKindsKeepTheFlag", K::unused, altNKey, "", ""},
                                           FlagCase{"WithTheDisplayOffNothingIsDrawn", K::pcboardSys, altXKey, " ", "X",
                                                    0}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// The sysop's terminal goes blank and shows nothing until the second F9,
// while the console's model goes on following the caller's screen.
TEST_F(SysopKeysTest, F9TurnsTheLocalDisplayOffAndBackOn) {
    display::colourOutput(door, "before", {.row = 1, .column = 1});
    // Marks where the terminal output stood before F9; the searches below start here, so they see
    // only what was written after it.
    const size_t shownBefore = fake.terminal.written.size();
    press(f9Key);
    EXPECT_EQ(s.localDisplay, 0);
    const std::string blanking = fake.terminal.written.substr(shownBefore);
    // The first sequence clears the screen and the second hides the cursor.
    EXPECT_NE(blanking.find("\x1b[2J"), std::string::npos) << blanking;
    EXPECT_NE(blanking.find("\x1b[?25l"), std::string::npos) << blanking;

    // The caller is still served; the local screen stays blank.
    fake.line.sent.clear();
    display::colourOutput(door, "hello", {.row = 2, .column = 1});
    EXPECT_EQ(fake.line.sent, "hello");
    // The arrows call drawStatusLine without looking at localDisplay, unlike the flag keys, so
    // this press shows that the drawing itself respects the switch.
    press(upKey);  // a status refresh draws nothing either
    EXPECT_EQ(fake.terminal.written.find("hello", shownBefore), std::string::npos);
    EXPECT_EQ(fake.terminal.written.find("HOME=Help", shownBefore), std::string::npos);
    EXPECT_EQ(fake.console.rowText(1).substr(0, 6), "before");
    EXPECT_EQ(fake.console.rowText(2).substr(0, 5), "hello");

    fake.terminal.type(f9Key, 100);
    fake.line.arrive("\r", 200);
    read();
    EXPECT_EQ(s.localDisplay, -1);
    // An empty screen with the status line: what the caller was sent while
    // the display was off is never shown.
    EXPECT_EQ(fake.terminal.written.find("hello", shownBefore), std::string::npos);
    EXPECT_EQ(bottomRow(25, 60, 9), "HOME=Help");
    // Switching the display on moves the console cursor to row 1, column 1, so the session's own
    // record of the cursor must agree with it again by the end of the read.
    EXPECT_EQ(fake.console.cursorRow(), s.cursorRow);
    EXPECT_EQ(fake.console.cursorColumn(), s.cursorCol);
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackToTheBbsWithTheThankYouLines) {
    door.commandLine = "";
    s.doorName = "Tolvex";
    // The session end surfaces here as a ProcessEnd exception, so the read never returns to the
    // test.
    EXPECT_THROW(press(f8Key), ProcessEnd);
    EXPECT_NE(fake.line.sent.find("Thank you for using Tolvex"), std::string::npos) << fake.line.sent;
    EXPECT_EQ(s.logoffRequested, 0);
}

// What the sysop keys may change, to show that a key changed none of it.
struct Steerable {
    int16_t timeDeducted, printerOn, pageBell, callerAlarm, localDisplay, helpBarShown, chatActive;
    int32_t securityLevel;
    std::string pcbSysopFlag;
    bool operator==(const Steerable&) const = default;
};

// The values are matched to the fields by position. A field added to the struct but not here would
// be zero in both copies, and a change to it would go unnoticed.
Steerable steerable(const Session& s) {
    return {s.timeDeducted, s.printerOn,    s.pageBell,      s.callerAlarm, s.localDisplay,
            s.helpBarShown, s.chatActive, s.securityLevel, s.pcbSysopFlag};
}

TEST_F(SysopKeysTest, KeysOutsideTheTableAndEscapeOutsideChatChangeNothing) {
    s.dropFileKind = DropFileKind::pcboardSys;
    s.pcbSysopFlag = "X";
    s.securityLevel = 20;
    fake.line.arrive("ok");
    // Two characters fill the line, so this read ends without an ENTER and adds no line end to the
    // count below.
    read({.maxLength = 2});  // the screen as it stands before the keys
    const Steerable before = steerable(s);
    const platform::ScreenCells screen = fake.console.snapshot();
    const std::string sent = fake.line.sent;
    struct Key {
        const char* name;
        std::string bytes;
    };
    // The Alt+A bytes are split into two literals because a is a hex digit: written together, the
    // escape would take it in as part of the number.
    for (const Key& k : {Key{"F1", "\x1bOP"}, Key{"F2", "\x1bOQ"}, Key{"F6", "\x1b[17~"}, Key{"End", "\x1b[4~"},
                         Key{"PageUp", "\x1b[5~"}, Key{"Insert", "\x1b[2~"}, Key{"Alt+A", "\x1b" "a"},
                         Key{"ESC", escapeKey}}) {
        fake.terminal.type(k.bytes, 100);
        fake.terminal.type("\r", 200);
        EXPECT_EQ(read({.echoTyped = false}), "") << k.name;  // ESC does not end a wait outside chat
        EXPECT_TRUE(steerable(s) == before) << k.name;
        EXPECT_EQ(fake.runner.shells, 0) << k.name;
    }
    // Only the line ends of the ENTERs reached either side.
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The snapshot is one run of cells, row after row: row 25, column 80 is 24 x 80 + 79 =
            // 1999, the last of 2000.
            const size_t at = size_t((row - 1) * 80 + column - 1);
            ASSERT_EQ(fake.console.snapshot()[at], screen[at]) << row << "," << column;
        }
    }
    EXPECT_EQ(fake.console.rowText(1).substr(0, 2), "ok");
    std::string lineEnds;
    // One line end for each of the eight keys tried above; a key added to that list needs this
    // count raised as well.
    for (int n = 0; n < 8; ++n) lineEnds += "\r\n";
    EXPECT_EQ(fake.line.sent, sent + lineEnds);
}

}  // namespace
}  // namespace vantry
