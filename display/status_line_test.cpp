/*
 * Checks the status line and the help bar by reading the fake console back cell by cell. Each test
 * changes a few session fields of a common caller, calls drawStatusLine or toggleHelpBar, and
 * compares rows 24 and 25 with a row built by layout and the colours with expectAttributes. The
 * clock stands still at 10:25, so the expected minutes are plain arithmetic on the fixture's
 * values. Tests with the local display off check that the rows stay blank while the session state
 * still moves.
 */
#include "display/status_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/display_fixture_for_tests.h"

namespace vantry {
namespace {

// A row of 80 blanks with texts placed at 1-based columns, later ones over
// earlier ones, as the layout tables give them.
std::string layout(const std::vector<std::pair<int, std::string>>& fields) {
    std::string row(80, ' ');
    for (const auto& [column, text] : fields) {
        // Text that would run past column 80 is cut, so the row keeps its 80 characters and can be
        // compared directly with rowText.
        for (std::size_t i = 0; i < text.size() && column - 1 + i < 80; ++i) row[column - 1 + i] = text[i];
    }
    return row;
}

// One byte each, so an arrow takes one column and counts as one character in the legend lengths.
const std::string up = "\x18", down = "\x19", right = "\x1a", left = "\x1b";

class StatusLineTest : public DisplayTest {
protected:
    StatusLineTest() {
        // 10:25 is minute 625 of the day. Minutes used count from logonMinute, 625 - 620 = 5;
        // minutes remaining take the time since startMinute off minutesLeft, 60 - (625 - 622) =
        // 57.
        fake.clock.set({2026, 12, 20, 10, 25, 30, 0});
        s.nodeNumber = 7;
        s.baudRate = "38400";
        s.errorCorrected = 1;
        s.userName = "ADA LOVELACE";
        s.doorName = "Tolvex";
        s.doorVersion = " v1.0";
        s.dropFileKind = DropFileKind::doorSys;
        // Set although the kind is doorSys, so the default row also proves that the flag stays
        // hidden outside the PCBoard kinds.
        s.pcbSysopFlag = "S";
        s.logonTime = "10:20";
        s.logonMinute = 620;
        s.startMinute = 622;
        s.minutesLeft = 60;
        s.timeDeducted = 0;
        s.lastDateCalled = "12-19-26";
        s.securityLevel = 100;
        s.timesOn = 5;
        s.totalUploads = 3;
        s.totalDownloads = 41;
        // A position away from the bottom rows, so the tests can tell that drawing puts the cursor
        // back.
        s.cursorRow = 12;
        s.cursorCol = 34;
    }

    // Row 24 as the table lays it out for the fixture's caller, with the
    // minutes used and the door name column given.
    std::string expectedRow24(const std::string& node, const std::string& caller, int doorColumn,
                              const std::string& minutes, int minutesColumn) {
        // There is no entry for column 74, which is why the PCBoard cases spell out their whole
        // row with layout.
        return layout({{1, node}, {3, caller}, {doorColumn, "Tolvex v1.0"}, {minutesColumn, minutes}, {75, "10:20"}});
    }

    // Checks all 80 columns against 0x70 except those listed, so a colour that spills into a
    // neighbouring cell fails with its row and column.
    void expectAttributes(int row, const std::map<int, uint8_t>& exceptions) {
        for (int column = 1; column <= 80; ++column) {
            const auto it = exceptions.find(column);
            EXPECT_EQ(fake.console.cell(row, column).attribute, it == exceptions.end() ? 0x70 : it->second)
                << "row " << row << " column " << column;
        }
    }
};

TEST_F(StatusLineTest, DrawsBothRowsCellForCell) {
    drawStatusLine(door);
    // 10:25 with a logon at 10:20 and a door start at 10:22: 5 used, 57 left.
    EXPECT_EQ(s.minutesUsed, 5);
    EXPECT_EQ(s.minutesRemaining, 57);
    EXPECT_EQ(fake.console.rowText(24), expectedRow24("7 ", "(38400E) ADA LOVELACE", 34, "  5", 71));
    EXPECT_EQ(fake.console.rowText(25), layout({{1, "G"},
                                                {3, "(12-19-26)  "},
                                                {15, "Sec(0)=100"},
                                                {27, "Times On= 5   Up:Dn=3:41"},
                                                {60, "HOME=Help"},
                                                {71, " 57"},
                                                {75, "10:25"}}));
    // The node number's two cells have their own colour, even when a one-digit node leaves the
    // second one blank.
    expectAttributes(24, {{1, 0x4E}, {2, 0x4E}});
    expectAttributes(25, {});
    EXPECT_EQ(s.helpBarShown, 0);
    EXPECT_EQ(fake.console.cursorRow(), 12);
    EXPECT_EQ(fake.console.cursorColumn(), 34);
    // Takes the output from the last cursor visibility sequence to its end. Equality means that
    // the sequence shows the cursor and that nothing is written after it.
    EXPECT_EQ(fake.terminal.written.substr(fake.terminal.written.rfind("\x1b[?25")), "\x1b[?25h");
}

TEST_F(StatusLineTest, SessionWindowIsRowsOneToTwentyThreeAgain) {
    drawStatusLine(door);
    const std::string row24 = fake.console.rowText(24);
    // From row 23, two line feeds scroll a window of 23 rows twice and lift the text to row 21.
    // Were rows 24 and 25 still part of the window, the cursor would move down into them and the
    // text would stay on row 23.
    fake.console.moveCursor(23, 1);
    fake.console.write("scrolls\r\n\r\n");
    EXPECT_EQ(fake.console.rowText(24), row24);
    EXPECT_EQ(fake.console.rowText(21).substr(0, 7), "scrolls");
}

// Covers the choices made on row 24: the E after the rate, the title column, the minutes mask and
// the PCBoard flag. A logonMinute of 625 - 1200 = -575 gives 625 + 575 = 1200 minutes used, enough
// for the four-digit mask.
TEST_F(StatusLineTest, RowTwentyFourVariants) {
    const std::string longName(40, 'N');
    struct {
        const char* name;
        int16_t node, localMode, errorCorrected;
        DropFileKind kind;
        std::string userName;
        int16_t logonMinute;
        std::string row;
        uint8_t column74;
    } const table[] = {
        {"two-digit node", 12, 0, 1, DropFileKind::doorSys, "ADA", 620,
         expectedRow24("12", "(38400E) ADA", 34, "  5", 71), 0x70},
        {"local mode never shows E", 7, 1, 1, DropFileKind::doorSys, "ADA", 620,
         expectedRow24("7 ", "(38400) ADA", 34, "  5", 71), 0x70},
        {"no error correction, no E", 7, 0, 0, DropFileKind::doorSys, "ADA", 620,
         expectedRow24("7 ", "(38400) ADA", 34, "  5", 71), 0x70},
        {"a long name pushes the door name right", 7, 0, 0, DropFileKind::doorSys, longName, 620,
         expectedRow24("7 ", "(38400) " + longName, 3 + 8 + 40 + 2, "  5", 71), 0x70},
        {"four-digit minutes start at column 70", 7, 0, 1, DropFileKind::doorSys, "ADA", 625 - 1200,
         expectedRow24("7 ", "(38400E) ADA", 34, "1200", 70), 0x70},
        {"PCBoard shows its flag blinking", 7, 0, 1, DropFileKind::pcboardSys, "ADA", 620,
         layout({{1, "7 "}, {3, "(38400E) ADA"}, {34, "Tolvex v1.0"}, {71, "  5"}, {74, "S"}, {75, "10:20"}}), 0xF0},
        {"so does the other PCBoard kind", 7, 0, 1, DropFileKind::usersSys, "ADA", 620,
         layout({{1, "7 "}, {3, "(38400E) ADA"}, {34, "Tolvex v1.0"}, {71, "  5"}, {74, "S"}, {75, "10:20"}}), 0xF0},
    };
    // The console isn't cleared between cases, so each draw must also remove what the last one
    // left, such as the title at column 53 after the long name.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        s.nodeNumber = row.node;
        s.localMode = row.localMode;
        s.errorCorrected = row.errorCorrected;
        s.dropFileKind = row.kind;
        s.userName = row.userName;
        s.logonMinute = row.logonMinute;
        drawStatusLine(door);
        EXPECT_EQ(fake.console.rowText(24), row.row);
        expectAttributes(24, {{1, 0x4E}, {2, 0x4E}, {74, row.column74}});
    }
}

// With three minutes gone since the door start, minutesLeft of 2000 leaves 1997 and 20003 leaves
// 20000, while 2 would leave -1 and shows as 0. 20000 is too wide for its mask and gains a leading
// percent sign; its last digit falls in column 75, where the clock covers it, as the later layout
// entry does here.
TEST_F(StatusLineTest, RowTwentyFiveVariants) {
    struct {
        int16_t ansiActive, timesOn, minutesLeft;
        std::string times, remaining;
        int remainingColumn;
        char graphics;
    } const table[] = {
        {-1, 5, 60, "Times On= 5   Up:Dn=3:41", " 57", 71, 'G'},
        {0, 42, 60, "Times On=42  Up:Dn=3:41", " 57", 71, 'A'},
        {0, 420, 2000, "Times On=420  Up:Dn=3:41", "1997", 70, 'A'},
        {0, 4200, 20003, "Times On=4,200  Up:Dn=3:41", "%20000", 70, 'A'},
        {0, 32000, 2, "Times On=32,000  Up:Dn=3:41", "  0", 71, 'A'},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.times);
        s.ansiActive = row.ansiActive;
        s.timesOn = row.timesOn;
        s.minutesLeft = row.minutesLeft;
        drawStatusLine(door);
        EXPECT_EQ(fake.console.rowText(25), layout({{1, std::string(1, row.graphics)},
                                                    {3, "(12-19-26)  "},
                                                    {15, "Sec(0)=100"},
                                                    {27, row.times},
                                                    {60, "HOME=Help"},
                                                    {row.remainingColumn, row.remaining},
                                                    {75, "10:25"}}));
    }
}

TEST_F(StatusLineTest, LocalDisplayOffDrawsNothingButCountsMinutes) {
    s.localDisplay = 0;
    s.helpBarShown = 1;
    forgetOutput();
    drawStatusLine(door);
    EXPECT_EQ(s.minutesUsed, 5);
    EXPECT_EQ(s.minutesRemaining, 57);
    // The flag keeps its value because drawStatusLine returns before it reaches the reset.
    EXPECT_EQ(s.helpBarShown, 1);
    EXPECT_EQ(fake.terminal.written, "");
    EXPECT_EQ(fake.console.rowText(24), std::string(80, ' '));
}

class HelpBarTest : public StatusLineTest {};

TEST_F(HelpBarTest, LegendsByDropFileKindAndSwitchFlags) {
    const std::string pcboard = "ALT-N = NEXT   ALT-X = DOS    " + up + " = Time+   " + down + " = Time-   " + right +
                                " = Level+   " + left + " = Level-";
    const std::string other = " " + up + " = Add Time     " + down + " = Subtract Time     " + right +
                              " = Add Level     " + left + " = Subtract Level ";
    // 77 characters from column 3 end in column 79. A miscounted legend stops the test here
    // instead of showing up as a puzzling row difference.
    ASSERT_EQ(pcboard.size(), 77u);
    ASSERT_EQ(other.size(), 77u);
    // The blanks between the brackets fall in columns 12, 24 and 47, where the comparison below
    // puts Y or N.
    const std::string keys = "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";
    struct {
        DropFileKind kind;
        int16_t printer, page, alarm;
        std::string legend;
        const char* flags;  // printer, page, alarm
    } const table[] = {
        {DropFileKind::pcboardSys, -1, 0, 0, pcboard, "YNN"},
        {DropFileKind::usersSys, 0, -1, 0, pcboard, "NYN"},
        {DropFileKind::doorSys, 0, 0, -1, other, "NNY"},
        {DropFileKind::gtuser, 1, 1, 1, other, "NNN"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(int(row.kind));
        s.dropFileKind = row.kind;
        s.printerOn = row.printer;
        s.pageBell = row.page;
        s.callerAlarm = row.alarm;
        // Without this reset every second case would toggle back to the status line instead of
        // showing the help bar.
        s.helpBarShown = 0;
        toggleHelpBar(door);
        EXPECT_EQ(s.helpBarShown, 1);
        EXPECT_EQ(fake.console.rowText(24), layout({{1, "7 "}, {3, row.legend}}));
        EXPECT_EQ(fake.console.rowText(25), layout({{1, keys},
                                                    {12, std::string(1, row.flags[0])},
                                                    {24, std::string(1, row.flags[1])},
                                                    {47, std::string(1, row.flags[2])}}));
        expectAttributes(24, {{1, 0x4E}, {2, 0x4E}});
        expectAttributes(25, {});
        EXPECT_EQ(fake.console.cursorRow(), 12);
        EXPECT_EQ(fake.console.cursorColumn(), 34);
    }
}

TEST_F(HelpBarTest, TogglesBackToTheStatusLine) {
    drawStatusLine(door);
    const std::string row24 = fake.console.rowText(24);
    toggleHelpBar(door);
    // Makes sure the help bar really replaced the row; otherwise a toggle that did nothing would
    // pass the final comparison.
    ASSERT_NE(fake.console.rowText(24), row24);
    toggleHelpBar(door);
    EXPECT_EQ(s.helpBarShown, 0);
    EXPECT_EQ(fake.console.rowText(24), row24);
}

TEST_F(HelpBarTest, LocalDisplayOffOnlyFlipsTheState) {
    s.localDisplay = 0;
    toggleHelpBar(door);
    EXPECT_EQ(s.helpBarShown, 1);
    toggleHelpBar(door);
    // drawStatusLine leaves the flag alone with the display off, so the return to 0 has to come
    // from toggleHelpBar itself.
    EXPECT_EQ(s.helpBarShown, 0);
    EXPECT_EQ(fake.console.rowText(24), std::string(80, ' '));
    EXPECT_EQ(fake.console.rowText(25), std::string(80, ' '));
}

}  // namespace
}  // namespace vantry
