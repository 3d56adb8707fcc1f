/*
 * Checks the screen utilities on the fake platform: clearing the screen or the rest of a line,
 * saving the local screen, the local backspace and PC attributes. Tests that clear or blank first
 * fill the console with a different letter per row, so cells that were wrongly touched or moved
 * show up. They then compare the caller's bytes, the output cursor in the session and the
 * console's own cursor, which are separate states.
 */
#include "display/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "display/display_fixture_for_tests.h"

namespace vantry {
namespace {

class ScreenTest : public DisplayTest {
protected:
    // The clock and session are fixed because clearing redraws the status line from them; 600 is
    // 10:00 counted in minutes since midnight.
    ScreenTest() {
        fake.clock.set({2026, 12, 20, 10, 0, 0, 0});
        s.logonTime = "10:00";
        s.logonMinute = 600;
        s.startMinute = 600;
        s.doorName = "Tolvex";
        s.userName = "ADA";
    }
    // Every row of the local screen holds text.
    void fillConsole() {
        // Row 10 holds "k" and row 23 "x", by 'a' + row % 26. Attribute 0x1E has background 1, so
        // a clear to another colour is visible in the attribute as well.
        for (int row = 1; row <= 25; ++row) fake.console.putText(row, 1, std::string(80, 'a' + row % 26), 0x1E);
    }
    bool rowBlank(int row) { return fake.console.rowText(row) == std::string(80, ' '); }
};

TEST_F(ScreenTest, ClearScreenForAnAnsiCaller) {
    struct {
        int16_t background, normalised;
        const char* backgroundPart;
    } const table[] = {
        {0, 0, "40m"}, {12, 4, "41m"}, {20, 4, "41m"}, {27, 3, "46m"}, {31, 7, "47m"}, {40, 0, "40m"}, {-3, -3, "40m"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.background);
        forgetOutput();
        fillConsole();
        s.cursorRow = 9;
        s.cursorCol = 9;
        int16_t background = row.background;
        clearScreen(door, background);
        EXPECT_EQ(background, row.normalised);
        // The colour goes out before the erase, so that the cleared screen takes the new
        // background.
        EXPECT_EQ(fake.line.sent, std::string("\x1b[1;37;") + row.backgroundPart + "\x1b[2J");
        EXPECT_EQ(s.cursorRow, 1);
        EXPECT_EQ(s.cursorCol, 1);
        for (int r = 1; r <= 23; ++r) EXPECT_TRUE(rowBlank(r)) << "row " << r;
        // A negative background stays as it is in the table but shows as black: -3 is sent as
        // "40m".
        const int shown = row.normalised >= 0 ? row.normalised : 0;
        EXPECT_EQ(fake.console.cell(10, 40).attribute >> 4, shown);
        // The ANSI clear wiped the bottom rows too; the status line is back.
        EXPECT_EQ(fake.console.rowText(24).substr(0, 8), "0 () ADA");
        // Drawing the status line must not leave the console cursor in the bottom rows.
        EXPECT_EQ(fake.console.cursorRow(), 1);
        EXPECT_EQ(fake.console.cursorColumn(), 1);
    }
}

TEST_F(ScreenTest, ClearScreenForAPlainCaller) {
    s.ansiActive = 0;
    fillConsole();
    int16_t background = 12;
    clearScreen(door, background);
    EXPECT_EQ(background, 4);
    // A plain caller gets a single form feed and no colour; the background, 12 reduced to 4,
    // appears on the console alone.
    EXPECT_EQ(fake.line.sent, "\f");
    for (int r = 1; r <= 23; ++r) EXPECT_TRUE(rowBlank(r)) << "row " << r;
    EXPECT_EQ(fake.console.cell(1, 1).attribute >> 4, 4);
    EXPECT_EQ(fake.console.rowText(24).substr(0, 8), "0 () ADA");
    EXPECT_EQ(fake.console.rowText(25).substr(0, 3), "A (");
}

// With the display off the sysop's terminal is shown nothing, while the
// console's model, which follows the caller's screen, is cleared.
TEST_F(ScreenTest, ClearScreenWithoutCallerOrDisplay) {
    s.localMode = 1;
    s.localDisplay = 0;
    fillConsole();
    const size_t shownBefore = fake.terminal.written.size();
    int16_t background = 0;
    clearScreen(door, background);
    EXPECT_EQ(fake.line.sent, "");
    // An unchanged length shows that nothing at all was written to the terminal, not even the
    // status line.
    EXPECT_EQ(fake.terminal.written.size(), shownBefore);
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(fake.console.rowText(row), std::string(80, ' ')) << row;
}

TEST_F(ScreenTest, ClearToEndOfLineOutsideTheSessionScreenDoesNothing) {
    fillConsole();
    const auto before = fake.console.snapshot();
    s.cursorRow = 4;
    s.cursorCol = 6;
    // Rows 1-23 and columns 1-80 are valid; the pairs step just outside each limit, with rows 24
    // and 25 being the status line's.
    const std::pair<int16_t, int16_t> outside[] = {{24, 1}, {25, 1}, {0, 1}, {23, 0}, {23, 81}, {-1, 5}};
    for (const auto& [row, column] : outside) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        forgetOutput();
        clearToEndOfLine(door, row, column, 0);
        EXPECT_EQ(fake.line.sent, "");
        EXPECT_EQ(fake.terminal.written, "");
        // The snapshot holds attributes as well as characters, so a change of colour alone would
        // be noticed.
        EXPECT_EQ(fake.console.snapshot(), before);
        EXPECT_EQ(s.cursorRow, 4);
        EXPECT_EQ(s.cursorCol, 6);
    }
}

TEST_F(ScreenTest, ClearToEndOfLineErasesOnBothSides) {
    fake.console.setWindow(1, 23);  // the session window, as the status line leaves it
    fillConsole();
    const std::string row22 = fake.console.rowText(22);
    clearToEndOfLine(door, 23, 5, 1);
    // An empty text in colour 0 sends just this: position, black on black, reset. It is expected
    // before the erase and again after it, which leaves the caller's cursor at the start of the
    // cleared part.
    const std::string place = "\x1b[23;5f\x1b[0;30;40m" + reset;
    EXPECT_EQ(fake.line.sent, place + "\x1b[1;37;44m\x1b[0K" + place);
    EXPECT_EQ(s.cursorRow, 23);
    EXPECT_EQ(s.cursorCol, 5);
    // Columns 5 to 80 make 76 blanks, and the four characters before them stay.
    EXPECT_EQ(fake.console.rowText(23), std::string(4, 'x') + std::string(76, ' '));
    EXPECT_EQ(fake.console.cell(23, 5).attribute >> 4, 1);
    // The session rows above stay where they are.
    EXPECT_EQ(fake.console.rowText(22), row22);
    // The console cursor must return to the first cleared cell too.
    EXPECT_EQ(fake.console.cursorRow(), 23);
    EXPECT_EQ(fake.console.cursorColumn(), 5);
}

TEST_F(ScreenTest, ClearToEndOfLineInLocalModeKeepsTheOutputCursor) {
    s.localMode = 1;
    fillConsole();
    s.cursorRow = 3;
    s.cursorCol = 7;
    // Column 41 leaves 40 cells to clear, up to column 80.
    clearToEndOfLine(door, 10, 41, 0);
    EXPECT_EQ(fake.line.sent, "");
    EXPECT_EQ(fake.console.rowText(10).substr(40), std::string(40, ' '));
    EXPECT_EQ(fake.console.rowText(10).substr(0, 40), std::string(40, 'k'));
    EXPECT_EQ(s.cursorRow, 3);
    EXPECT_EQ(s.cursorCol, 7);
    // The console cursor goes to the output cursor's place, not to the cleared part.
    EXPECT_EQ(fake.console.cursorRow(), 3);
    EXPECT_EQ(fake.console.cursorColumn(), 7);
}

TEST_F(ScreenTest, SaveScreenCopiesTheModel) {
    fake.console.putText(1, 1, "top left", 0x4E);
    fake.console.putCell(25, 80, 219, 0xCF);
    fake.console.moveCursor(12, 1);
    fake.console.write("\x1b[1;32;44mstreamed");
    platform::ScreenCells saved{};
    saveScreen(door, saved, 0, 1);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const platform::Cell cell = fake.console.cell(row, column);
            // Cells are stored row by row from 0, with the character in the low byte and the
            // attribute in the high byte.
            ASSERT_EQ(saved[std::size_t((row - 1) * 80 + column - 1)], cell.character | cell.attribute << 8)
                << row << "," << column;
        }
    }
    EXPECT_EQ(saved[0], 't' | 0x4E << 8);
    // Row 25, column 80 is index 24 * 80 + 79 = 1999, the last cell.
    EXPECT_EQ(saved[1999], 219 | 0xCF << 8);
    // Streamed text is in the copy too: bright green 10 on blue 1 makes 0x1A.
    EXPECT_EQ(saved[11 * 80], 's' | 0x1A << 8);
}

TEST_F(ScreenTest, LocalBackspaceCorners) {
    struct {
        int row, column;      // console cursor before
        // From column 1 the blank wraps to column 80 of the row above; at row 1, column 1 there is
        // nowhere to go, so that cell itself is blanked.
        int16_t blankedRow, blankedColumn;
    } const table[] = {{3, 10, 3, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}, {25, 80, 25, 79}, {2, 2, 2, 1}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.row) + "," + std::to_string(row.column));
        fillConsole();
        fake.console.moveCursor(row.row, row.column);
        // Read before the call, since the blank must keep the colour the cell had.
        const uint8_t attribute = fake.console.cell(row.blankedRow, row.blankedColumn).attribute;
        int16_t rowOut = 0;
        int16_t colOut = 0;
        localBackspace(door, rowOut, colOut);
        EXPECT_EQ(rowOut, row.blankedRow);
        EXPECT_EQ(colOut, row.blankedColumn);
        EXPECT_EQ(fake.console.cell(rowOut, colOut).character, ' ');
        EXPECT_EQ(fake.console.cell(rowOut, colOut).attribute, attribute);
        // Only that one cell changed on its row.
        std::string expected(80, char('a' + row.blankedRow % 26));
        expected[std::size_t(colOut - 1)] = ' ';
        EXPECT_EQ(fake.console.rowText(rowOut), expected);
    }
}

// Foreground 31 on 4 is the blink bit 128, plus 4 * 16, plus 15, which makes 207.
TEST(AttributeTest, MakeAndSplit) {
    struct {
        int foreground, background, attribute;
    } const table[] = {{31, 4, 207}, {15, 0, 0x0F}, {0, 7, 0x70}, {16, 7, 0xF0}, {14, 4, 0x4E}, {7, 0, 7}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.attribute);
        int attribute = -1;
        makeAttribute(row.foreground, row.background, attribute);
        EXPECT_EQ(attribute, row.attribute);
        int foreground = -1;
        int background = -1;
        splitAttribute(foreground, background, row.attribute);
        EXPECT_EQ(foreground, row.foreground);
        EXPECT_EQ(background, row.background);
    }
    // A background of 8-15 sets the blink bit, and a blinking colour on it
    // still fits in one byte.
    int attribute = -1;
    makeAttribute(2, 9, attribute);
    EXPECT_EQ(attribute, 0x92);
    // 18 is 2 with blink, and background 9 has already set that bit, so the result stays 0x92.
    makeAttribute(18, 9, attribute);
    EXPECT_EQ(attribute, 0x92);
    // Splitting and joining again must give back each byte value, the blinking ones from 128 up
    // included.
    for (int a = 0; a < 256; ++a) {
        int foreground = 0;
        int background = 0;
        splitAttribute(foreground, background, a);
        makeAttribute(foreground, background, attribute);
        ASSERT_EQ(attribute, a);
    }
}

}  // namespace
}  // namespace vantry
