#include "platform/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_terminal.h"

namespace platform {
namespace {

// True when every control byte in `sent` belongs to a CSI sequence.
bool controlsOnlyInSequences(const std::string& sent) {
    for (size_t i = 0; i < sent.size(); ++i) {
        // Where char is signed, the bytes of a UTF-8 glyph are negative and would count as below
        // 0x20 without this cast.
        const uint8_t c = uint8_t(sent[i]);
        if (c == 0x1b && i + 1 < sent.size() && sent[i + 1] == '[') {
            // Steps over ESC and '[' first, because '[' (0x5B) itself lies in the range of final
            // bytes. For "\x1b[3;7H" i goes from 0 to 2, stops at 5 on the 'H', and the outer loop
            // steps past it.
            i += 2;
            while (i < sent.size() && !(sent[i] >= 0x40 && sent[i] <= 0x7E)) ++i;
        } else if (c < 0x20 || c == 0x7f) {
            // A lone ESC ends here, and so do CR and LF, so the check suits cell writes but not
            // streamed text.
            return false;
        }
    }
    return true;
}

struct ConsoleFixture : ::testing::Test {
    // The order matters: the terminal refers to the clock and the console to the terminal, and
    // members are built from the top down and destroyed in reverse.
    FakeClock clock;
    FakeTerminal terminal{clock};
    Console console{&terminal};

    // What the console sends from now on.
    std::string sentBy(const std::function<void()>& action) {
        // Drops what earlier calls sent, so a later look at `terminal.written` in the same test
        // also sees nothing from before this point.
        terminal.written.clear();
        action();
        return terminal.written;
    }
};

TEST_F(ConsoleFixture, CellWritesShowGlyphsNeverControlBytes) {
    const std::string sent = sentBy([&] {
        console.putCell(24, 1, 24, 0x70);
        console.putCell(24, 2, 219, 0x70);
        console.putText(24, 3, std::string("\x1b\x07\x0d\x1a", 4), 0x70);
    });
    EXPECT_NE(sent.find("\u2191"), std::string::npos);
    EXPECT_NE(sent.find("\u2588"), std::string::npos);
    // Codes 27, 7, 13 and 26 must come out as one unbroken run of glyphs, with no positioning
    // between the characters of one putText.
    EXPECT_NE(sent.find("\u2190\u2022\u266A\u2192"), std::string::npos);
    EXPECT_TRUE(controlsOnlyInSequences(sent));
    EXPECT_EQ(console.cell(24, 1).character, 24);
    EXPECT_EQ(console.cell(24, 2).character, 219);
    // The model holds the codes as given: 0x18 and 0xDB from the two putCell calls, then the four
    // bytes of putText in columns 3 to 6.
    EXPECT_EQ(console.rowText(24).substr(0, 6), std::string("\x18\xdb\x1b\x07\x0d\x1a", 6));
    EXPECT_EQ(console.cell(24, 1).attribute, 0x70);
}

TEST_F(ConsoleFixture, StreamedControlsKeepTheirMeaningOtherBytesShowGlyphs) {
    const std::string sent = sentBy([&] { console.write(std::string("A\x18\xdb\r\nB\x01", 7)); });
    // CR and LF go out as they are and move the cursor, while 0x18 and 0x01 have no meaning to the
    // stream and each fill a cell. Row 2 thus holds two characters and the cursor waits in column
    // 3.
    EXPECT_EQ(sent, "A\u2191\u2588\r\nB\u263A");
    EXPECT_EQ(console.rowText(1).substr(0, 3), "A\x18\xdb");
    EXPECT_EQ(console.rowText(2).substr(0, 2), "B\x01");
    EXPECT_EQ(console.cursorRow(), 2);
    EXPECT_EQ(console.cursorColumn(), 3);
}

TEST_F(ConsoleFixture, BackspaceMovesLeftAndBellReachesOnlyTheTerminal) {
    console.write("ab\bc\a");
    // The backspace goes from column 3 to column 2 without erasing, so 'c' replaces 'b'. The bell
    // takes no cell, which leaves the cursor in column 3.
    EXPECT_EQ(console.rowText(1).substr(0, 3), "ac ");
    EXPECT_EQ(console.cursorColumn(), 3);
    EXPECT_EQ(sentBy([&] { console.bell(); }), "\a");
}

TEST(ConsoleWithoutUtf8, BytesPassThroughAndControlGlyphsGetStandIns) {
    FakeClock clock;
    // The false makes this a terminal without UTF-8: 0xDB must go out as the single byte it is,
    // and 0x18 as '^', since its own byte would act as a control.
    FakeTerminal terminal(clock, false);
    Console console(&terminal);
    terminal.written.clear();
    console.write(std::string("\xdb\x18\r\n", 4));
    EXPECT_EQ(terminal.written, "\xdb^\r\n");
    terminal.written.clear();
    console.putText(25, 1, std::string("\x1b\x07\x82", 3), 0x07);
    EXPECT_TRUE(controlsOnlyInSequences(terminal.written));
    EXPECT_NE(terminal.written.find("<*\x82"), std::string::npos);
    EXPECT_EQ(console.rowText(25).substr(0, 3), std::string("\x1b\x07\x82", 3));  // the model keeps the codes
}

// A cell write leaves the cursor and the colour of streamed text alone.
TEST_F(ConsoleFixture, CellWriteKeepsCursorAndPen) {
    console.write("\x1b[1;33;44mAB");
    console.putText(24, 70, "status", 0x4E);
    console.putCell(25, 80, 'Z', 0x07);
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 3);
    console.write("C");
    EXPECT_EQ(console.cell(1, 3).character, 'C');
    // The pen set by 1;33;44 survives both cell writes: bold adds 8 to ANSI yellow, which is PC
    // colour 6, giving 14, and blue background 1 goes in the high half, hence 0x1E.
    EXPECT_EQ(console.cell(1, 3).attribute, 0x1E);
    // Index 69 is column 70, so this tail is 11 characters long: "status" and the five blanks up
    // to column 80.
    EXPECT_EQ(console.rowText(24).substr(69), "status     ");
    EXPECT_EQ(console.cell(24, 70).attribute, 0x4E);
    EXPECT_EQ(console.cell(25, 80).character, 'Z');
    // Printing in row 25, column 80 can make a terminal wrap and scroll; here the model's row 1
    // must still hold its text.
    EXPECT_EQ(console.rowText(1).substr(0, 1), "A") << "no scroll from the last cell";
}

TEST_F(ConsoleFixture, PutTextIsCutAtColumn80) {
    console.putText(3, 78, "abcdef", 0x07);
    // Columns 78 to 80 take "abc"; "def" is dropped, not wrapped on to row 4.
    EXPECT_EQ(console.rowText(3).substr(77), "abc");
    EXPECT_EQ(console.rowText(4), std::string(80, ' '));
}

TEST_F(ConsoleFixture, WindowScrollsOnlyItsRowsAndKeepsTheCursor) {
    console.putText(24, 1, "status line", 0x70);
    console.putText(25, 1, "help bar", 0x70);
    console.moveCursor(5, 7);
    console.setWindow(1, 23);
    // Setting scroll margins homes the cursor on a VT-style terminal, so the console has to keep
    // the position itself.
    EXPECT_EQ(console.cursorRow(), 5);
    EXPECT_EQ(console.cursorColumn(), 7);
    console.moveCursor(1, 1);
    console.write("first\r\n");
    console.moveCursor(23, 1);
    // Both line ends come on the window's bottom row, so each scrolls rows 1 to 23 by one: "last"
    // rises from 23 to 21, "first" leaves at the top, and the cursor stays on row 23.
    console.write("last\r\n\r\n");
    EXPECT_EQ(console.rowText(1).substr(0, 5), "     ") << "row 1 scrolled away";
    EXPECT_EQ(console.rowText(21).substr(0, 4), "last");
    EXPECT_EQ(console.rowText(24).substr(0, 11), "status line");
    EXPECT_EQ(console.rowText(25).substr(0, 8), "help bar");
    EXPECT_EQ(console.cursorRow(), 23);
}

TEST_F(ConsoleFixture, ClearWindowBlanksInTheCurrentColourAndHomesToTheWindow) {
    console.write("text");
    console.putText(24, 1, "status", 0x70);
    console.setWindow(3, 23);
    console.setColour(14, 1);
    console.clearWindow();
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cell(1, 1).character, 't') << "above the window stays";
    EXPECT_EQ(console.cell(24, 1).character, 's') << "below the window stays";
    // The top, middle and bottom rows of the window; the blanks carry the pen, 14 on 1, as 0x1E.
    for (int row : {3, 13, 23}) {
        EXPECT_EQ(console.cell(row, 40).character, ' ');
        EXPECT_EQ(console.cell(row, 40).attribute, 0x1E) << "row " << row;
    }
    console.print("x");
    EXPECT_EQ(console.cell(3, 1).attribute, 0x1E);
}

TEST_F(ConsoleFixture, PrintShowsEscapeAsItsGlyph) {
    // Adding 16 to a foreground colour asks for blinking, which is the top bit of the attribute:
    // 0x80 + 12 gives 0x8C.
    console.setColour(12 + 16, 0);
    console.print("\x1b[2Jx");
    // Unlike write, print does not act on sequences: ESC, '[', '2', 'J' and 'x' fill five cells
    // and nothing is cleared.
    EXPECT_EQ(console.rowText(1).substr(0, 5), "\x1b[2Jx");
    EXPECT_EQ(console.cell(1, 1).attribute, 0x8C);
}

TEST_F(ConsoleFixture, AnsiClearHomesTheCursorAsADosDriverDid) {
    console.write("hello\x1b[2J");
    // On an ANSI terminal ESC [ 2 J leaves the cursor where it is, so the move to row 1, column 1
    // is the console's own addition.
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.rowText(1), std::string(80, ' '));
}

// ESC [ s and ESC [ u keep the position only, as the DOS driver did; the
// terminal gets plain positioning, which it and the model both know.
TEST_F(ConsoleFixture, SavedPositionComesBackWithoutItsColour) {
    const std::string sent = sentBy([&] { console.write("ab\x1b[s\x1b[5;5H\x1b[31mxy\x1b[uc"); });
    EXPECT_EQ(console.cell(1, 3).character, 'c');
    // The position saved after "ab" is row 1, column 3. The red set after the save stays in force,
    // so 'c' is drawn there in PC colour 4, not in the colour "ab" had.
    EXPECT_EQ(console.cell(1, 3).attribute, 0x04);
    EXPECT_EQ(console.cell(5, 5).character, 'x');
    EXPECT_EQ(sent.find("\x1b[s"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[1;3Hc"), std::string::npos);
}

// Only CSI sequences reach the terminal, only those the DOS driver knew, and
// not the queries whose answers the terminal would type into the keyboard.
TEST_F(ConsoleFixture, OnlyHarmlessSequencesReachTheTerminal) {
    // Each case gives the input, the exact bytes the terminal must get and the text the model must
    // show. A refused sequence vanishes whole, so "\x1b[6nC" leaves just "C", whereas an ESC
    // without '[' becomes a glyph and what follows is plain text. A control inside a sequence
    // drops the sequence but still takes effect itself. The split literals "\x1b" "cB" keep 'c'
    // and 'B' from being read as more hex digits.
    const struct {
        const char* name;
        std::string written;
        std::string sent;
        std::string shown;  // the start of row 1
    } cases[] = {
        {"colour", "\x1b[32mA", "\x1b[32mA", "A"},
        {"ESC before a letter shows its glyph", "\x1b" "cB", "\u2190cB", "\x1b" "cB"},
        {"string introducer", "\x1b]0;title\a", "\u2190]0;title\a", "\x1b]0;title"},
        {"cursor position query", "\x1b[6nC", "C", "C"},
        {"terminal type query", "\x1b[cD", "D", "D"},
        {"repeat, which the DOS driver did not know", "\x1b[2;bF", "F", "F"},
        {"keyboard reassignment", "\x1b[65;66pG", "G", "G"},
        {"more numbers than any command takes", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mH", "H", "H"},
        {"sixteen numbers", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32mI", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32mI",
         "I"},
        {"a parameter the driver did not read", "\x1b[1:2mJ", "J", "J"},
        {"sequence broken off by a control", "\x1b[3\rE", "\rE", "E"},
    };
    for (const auto& c : cases) {
        // A new console for each case, so no pen, cursor or half-read sequence carries over into
        // the next.
        FakeClock clock;
        FakeTerminal terminal(clock);
        Console console(&terminal);
        terminal.written.clear();
        console.write(c.written);
        EXPECT_EQ(terminal.written, c.sent) << c.name;
        EXPECT_EQ(console.rowText(1).substr(0, c.shown.size()), c.shown) << c.name;
    }
}

TEST_F(ConsoleFixture, EscapeSequenceSplitAcrossWritesStillWorks) {
    console.write("\x1b[1;3");
    // The half-read sequence has to be kept between calls: "1;3" and "1m" join to 1;31, bold red,
    // which is 8 + 4 = 0x0C.
    console.write("1mR");
    EXPECT_EQ(console.cell(1, 1).character, 'R');
    EXPECT_EQ(console.cell(1, 1).attribute, 0x0C);
}

TEST_F(ConsoleFixture, CursorVisibilityIsModelledAndShownAgainAfterTheShell) {
    console.setCursorVisible(false);
    console.write("\x1b[32mabc");
    console.suspend();
    EXPECT_FALSE(terminal.raw);
    terminal.written.clear();
    console.resume();
    EXPECT_TRUE(terminal.raw);
    // `written` was cleared after suspend, so "abc" can only come from resume drawing the screen
    // again from the model.
    EXPECT_NE(terminal.written.find("abc"), std::string::npos);
    EXPECT_NE(terminal.written.find("\x1b[?25l"), std::string::npos);
    // Redrawing sends colours of its own; unless the pen followed them, the next streamed text
    // would appear in the wrong one.
    EXPECT_TRUE(terminal.written.ends_with("\x1b[?25l\x1b[0;32;40m")) << "the pen comes back last";
}

// The input engine places the cursor on every pass of its wait: the terminal
// hears of it once, and again as soon as anything else came in between.
TEST_F(ConsoleFixture, ACursorMoveToWhereTheLastMoveLeftItSendsNothing) {
    EXPECT_EQ(sentBy([&] { console.moveCursor(3, 7); }), "\x1b[3;7H");
    EXPECT_EQ(sentBy([&] { console.moveCursor(3, 7); }), "");
    EXPECT_EQ(sentBy([&] { console.moveCursor(3, 8); }), "\x1b[3;8H");
    console.write("x");
    EXPECT_EQ(console.cursorColumn(), 9);
    // The last move also went to column 8, but the "x" has since carried the cursor to 9, so the
    // same request must be sent again.
    EXPECT_EQ(sentBy([&] { console.moveCursor(3, 8); }), "\x1b[3;8H");
    console.write("y");
    EXPECT_EQ(console.cell(3, 8).character, 'y');
    console.moveCursor(3, 8);
    console.suspend();
    console.resume();
    // The shell may have left the cursor anywhere, so a position sent before suspend no longer
    // counts as known.
    EXPECT_NE(sentBy([&] { console.moveCursor(3, 8); }), "");
}

// A screen drawn in many steps: the model follows each step, the terminal
// gets the same bytes as without the batch, in one write when the outermost
// batch ends; what is hidden stays off the terminal.
TEST_F(ConsoleFixture, ABatchShowsItsStepsInOneWriteAndTheModelAtOnce) {
    // One drawing routine serves both consoles; the optional batches stay empty for the plain one,
    // so both run the same steps and their bytes can be compared.
    auto draw = [](Console& target, bool batched) {
        std::optional<Console::Batch> outer;
        if (batched) outer.emplace(target);
        target.setCursorVisible(false);
        target.putText(24, 1, "Status", 0x70);
        EXPECT_EQ(target.cell(24, 1).character, 'S');
        {
            std::optional<Console::Batch> inner;
            if (batched) inner.emplace(target);
            target.moveCursor(5, 5);
            target.bell();
        }
        EXPECT_EQ(target.cursorRow(), 5);
        {
            // While this object lives, output changes the model but is kept from the terminal.
            const Console::Hidden unseen(target, true);
            target.putText(1, 1, "secret", 0x07);
        }
        target.setCursorVisible(true);
    };
    FakeTerminal plainTerminal(clock);
    Console plain(&plainTerminal);
    plainTerminal.written.clear();
    draw(plain, false);

    terminal.written.clear();
    terminal.writes = 0;
    {
        const Console::Batch outer(console);
        draw(console, true);
        // The batches inside draw have already ended, but they were nested in `outer`, so nothing
        // may have gone out yet, not even the bell.
        EXPECT_EQ(terminal.writes, 0);
    }
    EXPECT_EQ(terminal.writes, 1);
    EXPECT_EQ(terminal.written, plainTerminal.written);
    EXPECT_EQ(terminal.written.find("secret"), std::string::npos);
    EXPECT_EQ(console.rowText(1).substr(0, 6), "secret");
    EXPECT_EQ(sentBy([&] { console.bell(); }), "\a") << "after the batch, output goes out at once";
}

// The shell's terminal gets what the door drew before it, in order.
TEST_F(ConsoleFixture, TheShellGetsTheTerminalAfterWhatABatchHeldBack) {
    const Console::Batch batch(console);
    terminal.written.clear();
    console.putText(1, 1, "drawn", 0x07);
    console.suspend();
    // Suspend has to send the held output although the batch is still open, and before it resets
    // the colours (ESC [ 0 m) and the scrolling region (ESC [ r).
    EXPECT_LT(terminal.written.find("drawn"), terminal.written.find("\x1b[0m\x1b[r"));
    EXPECT_FALSE(terminal.raw);
}

// A terminal that fails does so at the batch's one write; a failure that
// ends the drawing first is the one that comes out.
TEST(ConsoleBatch, ATerminalFailureComesOutAtTheWriteUnlessAnotherEndsTheDrawing) {
    struct FailingTerminal : FakeTerminal {
        using FakeTerminal::FakeTerminal;
        // Starts off so that building the Console, which may write, does not throw.
        bool armed = false;
        void write(std::string_view bytes) override {
            if (armed) throw std::runtime_error("terminal gone");
            FakeTerminal::write(bytes);
        }
    };
    FakeClock clock;
    FailingTerminal terminal(clock);
    Console console(&terminal);
    terminal.armed = true;
    bool drawn = false;
    auto draw = [&](bool failFirst) {
        // With failFirst the batch ends while the logic_error is unwinding. A second exception
        // leaving its destructor then would end the process, so the terminal's failure must not
        // come out.
        const Console::Batch batch(console);
        console.putText(1, 1, "x", 0x07);
        if (failFirst) throw std::logic_error("drawing failed");
        drawn = true;
    };
    EXPECT_THROW(draw(false), std::runtime_error);
    EXPECT_TRUE(drawn) << "the terminal fails at the end, once everything is drawn";
    EXPECT_THROW(draw(true), std::logic_error);
    terminal.armed = false;
    terminal.written.clear();
    console.bell();
    // Both failed batches held the "x"; had either kept it, it would go out ahead of the bell.
    EXPECT_EQ(terminal.written, "\a") << "nothing of the failed batches is left over";
}

TEST(ConsoleWithoutTerminal, KeepsTheModelAndShowsNothing) {
    Console console(nullptr);
    EXPECT_FALSE(console.present());
    console.write("\x1b[31mred");
    console.putCell(24, 1, 219, 0x4F);
    console.bell();
    console.suspend();
    console.resume();
    EXPECT_EQ(console.rowText(1).substr(0, 3), "red");
    EXPECT_EQ(console.cell(1, 1).attribute, 0x04);
    // The snapshot runs row by row from 0, so 23 * 80 = 1840 is row 24, column 1. Each word has
    // the attribute in its high byte and the code in its low one: 0x4F and 219 (0xDB).
    EXPECT_EQ(console.snapshot()[23 * 80], uint16_t(0x4FDB));
}

}  // namespace
}  // namespace platform
