/*
 * Checks colourOutput, newLines, colourSequence and stripColourCodes on a fake platform, comparing
 * the exact bytes the caller is sent, the output cursor and what the local console shows. A table
 * of cases runs through two parameterised tests, one for the caller's bytes and cursor and one for
 * the console's copy; single tests handle order, local mode, a hidden display and letter case.
 * Session flags have to be set before the call they influence. Whole outputs are compared, so the
 * loops that send text empty both records for each row.
 */
#include "display/colour_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_fixture_for_tests.h"
#include "platform/screen_model.h"

namespace vantry {
namespace {

using ColourOutputTest = DisplayTest;

TEST_F(ColourOutputTest, ContinuePromptLeavesAsOneBurstAndShowsLocally) {
    // Three of the 30 characters are colour codes, so 27 are visible and centring gives (80 - 27)
    // / 2 = 26, rounded down, in place of column 1. The cursor then ends at 26 + 27 = 53.
    colourOutput(door, " Press <%}ENTER}> to Continue ",
                 {.foreground = 12, .row = 23, .column = 1, .centre = 1, .colourCodes = 1});

    // For `%}` the bright white sequence comes first and the blinking one second, because the 5
    // for blink stands where the intensity digit would. The reset after ENTER is needed, as
    // blinking would otherwise carry on into the rest of the prompt.
    EXPECT_EQ(fake.line.sent, "\x1b[23;26f\x1b[1;31;40m Press <" + reset + "\x1b[1;37;40m\x1b[5;37;40mENTER" + reset +
                                  "\x1b[1;31;40m> to Continue " + reset);
    EXPECT_EQ(s.cursorRow, 23);
    EXPECT_EQ(s.cursorCol, 53);
    EXPECT_EQ(fake.console.rowText(23).substr(25, 27), " Press <ENTER> to Continue ");
    EXPECT_EQ(fake.console.cell(23, 27).attribute, 0x0C);  // "P": bright red on black
    // 0x8F is the blink bit 0x80 plus 0x0F, bright white on black.
    EXPECT_EQ(fake.console.cell(23, 34).attribute, 0x8F);  // "E" of ENTER: blinking bright white
    EXPECT_EQ(fake.console.cell(23, 39).attribute, 0x0C);  // ">" back to the call's colour
}

// A terminal that notes, at each write, how much the caller had been sent.
class LineWatchingTerminal : public platform::FakeTerminal {
public:
    // The line is held by reference and must outlive the terminal; the test below declares `fake`
    // first, so it is destroyed last.
    LineWatchingTerminal(platform::FakeClock& clock, const platform::FakeLine& line)
        : FakeTerminal(clock), line_(line) {}
    // The caller's record is copied during the write because after the call both sides hold the
    // text, whatever the order was. The text has to arrive within one write, as each chunk is
    // searched by itself.
    void write(std::string_view bytes) override {
        FakeTerminal::write(bytes);
        if (bytes.find("Hi there") != std::string_view::npos) callerHadWhenShown = line_.sent;
    }
    // Differs from an empty string, so a text that never reached the terminal can be told from one
    // shown before the caller had anything.
    std::string callerHadWhenShown = "(not shown)";

private:
    const platform::FakeLine& line_;
};

// The caller's echo goes out before the local screen's copy, so that the
// console's work never delays what the caller sees; both still get it all.
TEST(ColourOutputOrder, TheCallerHasTheTextBeforeTheConsoleShowsIt) {
    platform::FakePlatform fake;
    LineWatchingTerminal terminal(fake.clock, fake.line);
    // The console is given its terminal when it is built, so this test puts its own services
    // together around the watching terminal instead of using the fixture.
    platform::Console console(&terminal);
    platform::Services services{fake.clock, fake.line, console, fake.dos, fake.runner, fake.waiter, fake.files, fake.environment};
    Door door(services);
    fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8});
    door.session.localMode = 0;
    door.session.localDisplay = -1;

    colourOutput(door, "Hi there", {.foreground = 10, .beep = 1});

    EXPECT_EQ(terminal.callerHadWhenShown, "Hi there\a");
    EXPECT_EQ(fake.line.sent, "Hi there\a");
    EXPECT_EQ(console.rowText(1).substr(0, 8), "Hi there");
    EXPECT_EQ(terminal.written.find('\a'), std::string::npos);  // the bell is the caller's alone
}

// Rows are filled by position, so the order of the fields matters: two swapped numbers would still
// compile.
struct Case {
    const char* name;
    std::string text;
    int16_t foreground, background, blink, beep, row, column, lineEndAfter, centre, colourCodes;
    // Here -1 is on and 0 is off. With ansiActive 0 no escape sequence is expected at all; with
    // only ansiRequested 0 the positioning and the final reset remain, but no colour.
    int16_t ansiActive, ansiRequested;
    // Every byte the caller must get, bell and line end included. With codes on, "50%{x" stays
    // whole for an ANSI caller, while a plain caller gets "50x", since the group goes even without
    // a closing twin.
    std::string sent;
    // The starting column plus the visible characters, held at 80: "abcdef" from column 78 would
    // reach 84 and ends at 80.
    int16_t cursorRow, cursorCol;
};

// The sequences for colours 12, 15, 7, 14, 11 and 0 on black. They must stay above `cases`:
// namespace-scope objects in one file are built in order of definition, and the table's strings
// are joined from these.
const std::string red = "\x1b[1;31;40m";
const std::string white = "\x1b[1;37;40m";
const std::string grey = "\x1b[0;37;40m";
const std::string yellow = "\x1b[1;33;40m";
const std::string cyan = "\x1b[1;36;40m";
const std::string black = "\x1b[0;30;40m";
// Fills the line exactly: (80 - 80) / 2 is 0, which is raised to column 1. Its substr(1) gives the
// 79-character case, where the halved remainder also rounds down to 0.
const std::string x80(80, 'x');
// One character too long to centre, so the requested column counts again, and 99 is brought down
// to 80.
const std::string x81(81, 'x');

// The cursor starts at row 5, column 10 in every case.
const std::vector<Case> cases = {
    {"blink on a bright colour doubles the sequence", "Hi", 15, 0, 1, 0, 3, 4, 0, 0, 0, -1, -1,
     "\x1b[3;4f" + white + "\x1b[5;37;40mHi" + reset, 3, 6},
    {"blink on a normal colour overwrites the intensity", "Hi", 2, 0, 1, 0, 0, 0, 0, 0, 0, -1, -1,
     "\x1b[5;10f\x1b[5;32;40mHi" + reset, 5, 12},
    {"negative foreground blinks as a normal colour", "Hi", -3, 9, 1, 0, 0, 0, 0, 0, 0, -1, -1,
     "\x1b[5;10f\x1b[5;37;40mHi" + reset, 5, 12},
    {"no colour requested: positioning and reset only", "A{b{c", 12, 3, 1, 0, 0, 0, 0, 0, 1, -1, 0,
     "\x1b[5;10fAbc" + reset, 5, 13},
    {"plain caller gets the text without codes", "A{b{c", 12, 3, 0, 0, 2, 2, 0, 0, 1, 0, -1, "Abc", 2, 5},
    {"plain caller with codes off gets them as they are", "A{b{c", 12, 3, 0, 0, 0, 0, 0, 0, 0, 0, -1, "A{b{c", 5,
     15},
    {"80 characters centre at column 1", x80, 7, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1,
     "\x1b[5;1f" + grey + x80 + reset, 5, 80},
    {"79 characters centre at column 1", x80.substr(1), 7, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1,
     "\x1b[5;1f" + grey + x80.substr(1) + reset, 5, 80},
    {"10 characters centre at column 35", "0123456789", 7, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1,
     "\x1b[5;35f" + grey + "0123456789" + reset, 5, 45},
    {"81 characters keep the column", x81, 7, 0, 0, 0, 0, 99, 0, 1, 0, -1, -1,
     "\x1b[5;80f" + grey + x81 + reset, 5, 80},
    {"an unmatched code character stays", "a@b", 7, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1,
     "\x1b[5;10f" + grey + "a@b" + reset, 5, 13},
    {"a modifier group without a twin stays in colour", "50%{x", 7, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1,
     "\x1b[5;10f" + grey + "50%{x" + reset, 5, 13},
    {"a modifier group without a twin is gone for a plain caller", "50%{x", 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, "50x",
     5, 13},
    {"a trailing percent sign is ordinary", "100%", 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, "100%", 5, 14},
    {"star gives the normal-intensity colour", "*^x^y", 7, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1,
     "\x1b[5;10f" + grey + reset + "\x1b[0;31;40mx" + reset + grey + "y" + reset, 5, 12},
    {"percent and star give a blinking normal colour", "%*^x^", 7, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1,
     "\x1b[5;10f" + grey + reset + "\x1b[5;31;40mx" + reset + grey + reset, 5, 11},
    {"the call's blink carries on after a stretch", "a`b`c", 15, 2, 1, 0, 0, 0, 0, 0, 1, -1, -1,
     "\x1b[5;10f\x1b[1;37;42m\x1b[5;37;42ma" + reset + "\x1b[1;32;42mb" + reset + "\x1b[1;37;42m\x1b[5;37;42mc" +
         reset,
     5, 13},
    {"a pair inside a stretch is coloured and returns to the base colour", "{a@b@c{d", 7, 0, 0, 0, 0, 0, 0, 0, 1, -1,
     -1,
     "\x1b[5;10f" + grey + reset + yellow + "a" + reset + cyan + "b" + reset + grey + "c" + reset + grey + "d" + reset,
     5, 14},
    {"an empty text only places the cursor", "", 0, 0, 0, 0, 7, 9, 0, 0, 0, -1, -1, "\x1b[7;9f" + black + reset, 7,
     9},
    {"an empty text sends a plain caller nothing", "", 0, 0, 0, 0, 7, 9, 0, 0, 0, 0, -1, "", 7, 9},
    {"the bell follows the final reset", "x", 12, 0, 0, 1, 0, 0, 0, 0, 0, -1, -1,
     "\x1b[5;10f" + red + "x" + reset + "\a", 5, 11},
    {"rows below the session screen are written at row 23", "x", 12, 0, 0, 0, 24, 0, 0, 0, 0, -1, -1,
     "\x1b[23;10f" + red + "x" + reset, 23, 11},
    {"a text past column 80 leaves the column at 80", "abcdef", 7, 0, 0, 0, 0, 78, 0, 0, 0, 0, -1, "abcdef", 5, 80},
    {"the line end at row 23 brings the extra one", "x", 7, 0, 0, 0, 23, 1, 1, 0, 0, 0, -1, "x\r\n\r\n", 23, 1},
};

// The text and the two ANSI flags travel apart from the arguments. letterCase keeps its default,
// so the table does not cover case changes.
ColourOutputArgs argumentsOf(const Case& c) {
    return {.foreground = c.foreground,
            .background = c.background,
            .blink = c.blink,
            .beep = c.beep,
            .row = c.row,
            .column = c.column,
            .lineEndAfter = c.lineEndAfter,
            .centre = c.centre,
            .colourCodes = c.colourCodes};
}

// gtest builds a new fixture for each case, so no case sees the bytes or the cursor of another.
class ColourOutputCases : public DisplayTest, public ::testing::WithParamInterface<Case> {};

// Traced for "*^x^y": grey as the base colour, a reset, normal red for x, a reset, grey for y and
// the final reset. Two visible characters move the cursor from column 10 to 12.
TEST_P(ColourOutputCases, SendsTheCallerExactlyThis) {
    const Case& c = GetParam();
    s.ansiActive = c.ansiActive;
    s.ansiRequested = c.ansiRequested;
    s.cursorRow = 5;
    s.cursorCol = 10;
    // c.text is const here, so the overload for a fixed text is chosen.
    colourOutput(door, c.text, argumentsOf(c));
    EXPECT_EQ(fake.line.sent, c.sent);
    EXPECT_EQ(s.cursorRow, c.cursorRow);
    EXPECT_EQ(s.cursorCol, c.cursorCol);
}

// The console is given the caller's very bytes (short of the bell, which is
// the caller's alone), at the tracked position.
TEST_P(ColourOutputCases, TheConsoleGetsTheCallersCopy) {
    const Case& c = GetParam();
    s.ansiActive = c.ansiActive;
    s.ansiRequested = c.ansiRequested;
    s.cursorRow = 5;
    s.cursorCol = 10;
    ColourOutputArgs withoutLineEnd = argumentsOf(c);
    // At row 23 a line end reaches the caller twice but the console once, as in newLines, so the
    // two copies can only be compared without it.
    withoutLineEnd.lineEndAfter = 0;
    colourOutput(door, c.text, withoutLineEnd);
    std::string callersCopy = fake.line.sent;
    if (c.beep != 0) {
        // back() on an empty string is undefined, so the test has to stop here if nothing was
        // sent.
        ASSERT_FALSE(callersCopy.empty());
        EXPECT_EQ(callersCopy.back(), '\a');
        callersCopy.pop_back();
    }
    // A search rather than an equality, so the terminal's record may hold other bytes around the
    // copy. An empty copy is found at position 0.
    EXPECT_NE(fake.terminal.written.find(callersCopy), std::string::npos);
    EXPECT_EQ(fake.terminal.written.find('\a'), std::string::npos);
}

// gtest accepts only letters, digits and underscores in these names, so other characters become
// underscores. Names must still differ after that, because gtest requires unique ones.
INSTANTIATE_TEST_SUITE_P(Edges, ColourOutputCases, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(ColourOutputTest, PlainCallerNeverGetsAnEscape) {
    s.ansiActive = 0;
    // Both modifier groups and plain pairs have to vanish: `%*{` and the closing `{` around a, the
    // pair around b, and the group and its twin around c. Row, column and centring add nothing for
    // a plain caller.
    colourOutput(door, "%*{a{ ^b^ *`c`",
                 {.foreground = 12,
                  .background = 4,
                  .blink = 1,
                  .beep = 1,
                  .row = 3,
                  .column = 3,
                  .lineEndAfter = 1,
                  .centre = 1,
                  .colourCodes = 1});
    // The bell goes out before the line end.
    EXPECT_EQ(fake.line.sent, "a b c\a\r\n");
}

TEST_F(ColourOutputTest, LocalModeSendsNothingButShowsLocally) {
    s.localMode = 1;
    colourOutput(door, "local", {.foreground = 10, .beep = 1, .row = 4, .column = 6});
    EXPECT_EQ(fake.line.sent, "");
    EXPECT_EQ(fake.console.rowText(4).substr(5, 5), "local");
    EXPECT_EQ(fake.console.cell(4, 6).attribute, 0x0A);
}

// Every cell the console shows has the colours the caller's terminal gives
// it: a normal colour blinking after a bright one is not bright locally.
TEST_F(ColourOutputTest, TheConsoleShowsTheColoursTheCallerSees) {
    colourOutput(door, "bright", {.foreground = 14, .row = 3, .column = 1});
    colourOutput(door, "blinking", {.foreground = 2, .blink = 1, .row = 4, .column = 1});
    colourOutput(door, "bright blinking", {.foreground = 12, .background = 1, .blink = 1, .row = 5, .column = 1});
    colourOutput(door, "plain", {.foreground = 7, .row = 6, .column = 1});
    // A second model reads the caller's bytes as a terminal would and serves as the yardstick for
    // the console.
    platform::ScreenModel caller;
    caller.feed(fake.line.sent);
    for (int row = 3; row <= 6; ++row) {
        // 15 columns fit the longest text, "bright blinking"; in shorter rows the cells past the
        // text are compared as well.
        for (int column = 1; column <= 15; ++column) {
            EXPECT_EQ(fake.console.cell(row, column).attribute, caller.cell(row, column).attribute)
                << row << "," << column;
        }
    }
    // Blink 0x80 plus green 2. Intensity left over from the yellow text above would give 0x8A.
    EXPECT_EQ(fake.console.cell(4, 1).attribute, 0x82);
    // Blink 0x80, blue behind as 1 << 4, and 12 in front.
    EXPECT_EQ(fake.console.cell(5, 1).attribute, 0x9C);
}

// The sysop's terminal is shown nothing, but the console's model still
// follows the caller's screen, for a chat or shell to repaint it.
TEST_F(ColourOutputTest, LocalDisplayOffShowsNothingLocallyButKeepsTheCallersScreen) {
    s.localDisplay = 0;
    const size_t shownBefore = fake.terminal.written.size();
    colourOutput(door, "remote", {.foreground = 10, .row = 4, .column = 6, .lineEndAfter = 1});
    EXPECT_EQ(fake.line.sent, "\x1b[4;6f\x1b[1;32;40mremote" + reset + "\r\n");
    // Searching from the length noted before the call leaves out anything the terminal was shown
    // earlier.
    EXPECT_EQ(fake.terminal.written.find("remote", shownBefore), std::string::npos);
    EXPECT_EQ(fake.console.rowText(4).substr(5, 6), "remote");
    EXPECT_EQ(fake.console.cell(4, 6).attribute, 10);
    EXPECT_EQ(fake.console.cursorRow(), 5);  // the line end went into the model too
}

TEST_F(ColourOutputTest, LetterCaseIsWrittenBackOnlyIntoAVariable) {
    // 1 expects upper case and -1 lower case, while 2 and 0 leave the text alone. The braces are
    // code characters, but colourCodes is off, so they go out as they stand.
    struct {
        int16_t letterCase;
        const char* converted;
    } const table[] = {{1, "MIXED CASE 1{}"}, {-1, "mixed case 1{}"}, {2, "Mixed Case 1{}"}, {0, "Mixed Case 1{}"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.letterCase);
        forgetOutput();
        std::string text = "Mixed Case 1{}";
        // For a plain caller the bytes sent are the bare text, so one expected string serves for
        // both the variable and the line.
        s.ansiActive = 0;
        colourOutput(door, text, {.foreground = 7, .row = 1, .column = 1, .letterCase = row.letterCase});
        EXPECT_EQ(text, row.converted);
        EXPECT_EQ(fake.line.sent, row.converted);

        forgetOutput();
        // const rules out the overload that writes back, yet the caller must still get the
        // converted text.
        const std::string fixed = "Mixed Case 1{}";
        colourOutput(door, fixed, {.foreground = 7, .row = 1, .column = 1, .letterCase = row.letterCase});
        EXPECT_EQ(fake.line.sent, row.converted);
    }
}

TEST_F(ColourOutputTest, TidyUpLeavesTheConsoleColourBrightWhiteOnBlack) {
    colourOutput(door, "x", {.foreground = 12, .background = 4, .blink = 1, .row = 2, .column = 1});
    // Printed at the console's own cursor in its current colour, so this cell shows what the call
    // left behind.
    fake.console.print("y");
    EXPECT_EQ(fake.console.cell(2, 2).character, 'y');
    EXPECT_EQ(fake.console.cell(2, 2).attribute, 0x0F);
}

TEST(ColourSequenceTest, EveryColourPairAndTheNoColourOverride) {
    Session s;
    s.ansiRequested = -1;
    // Indexed by PC colour number: 4 is red, which ANSI numbers 31, and 12 is the same with the
    // intensity digit set to 1.
    const char* foregrounds[] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
                                 "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
    const char* backgrounds[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
    for (int16_t f = 0; f < 16; ++f) {
        for (int16_t b = 0; b < 8; ++b) {
            std::string fp, bp;
            colourSequence(s, f, b, fp, bp);
            EXPECT_EQ(fp, std::string("\x1b") + foregrounds[f]);
            EXPECT_EQ(bp, backgrounds[b]);
            EXPECT_EQ(colourSequence(s, f, b).size(), 10u);
        }
    }
    // Each part falls back by itself when out of range: the foreground to 15, the background to 0.
    EXPECT_EQ(colourSequence(s, 16, 8), "\x1b[1;37;40m");
    EXPECT_EQ(colourSequence(s, -1, -1), "\x1b[1;37;40m");
    s.ansiRequested = 0;
    // With ansiRequested at 0 both colours are replaced before the range checks, so valid numbers
    // give bright white on black too.
    EXPECT_EQ(colourSequence(s, 4, 2), "\x1b[1;37;40m");
}

// A group is removed together with its code character, while the closing twin stays: "%*@d@"
// becomes "d@". Codes without a modifier, and modifiers without a code character after them, are
// left alone. A start of 0 gives the same result as 1.
TEST(StripColourCodesTest, RemovesModifierGroupsOnly) {
    struct {
        const char* text;
        int16_t start;
        const char* stripped;
    } const table[] = {
        {"<%}ENTER}>", 2, "<ENTER}>"},
        {"a*{b{ c%*@d@ e*%~f~", 1, "ab{ cd@ ef~"},
        {"100% *x %", 1, "100% *x %"},
        {"{plain{", 1, "{plain{"},
        {"%*{", 1, ""},
        {"**{", 1, "*"},  // "**" is no three-character group; "*{" is a two-character one
        {"%}%}", 1, "%}"},  // the second group shifts into a position already visited
        {"%}%}", 0, "%}"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        int16_t start = row.start;
        stripColourCodes(text, start);
        EXPECT_EQ(text, row.stripped);
    }
}

TEST_F(ColourOutputTest, NewLinesEndLinesOnBothSides) {
    struct {
        int16_t count;
        int16_t row;
        std::string inputResult;
        // Two line ends from row 22: the first reaches row 23, the second would reach 24, so an
        // extra one goes out and the row returns to 23, three in all. An inputResult of exactly
        // "\r" suppresses the extra one; "\r\n" does not.
        std::string sent;
        int16_t rowAfter;
    } const table[] = {
        {0, 22, "", "", 22},
        {-1, 22, "", "", 22},
        {1, 5, "", "\r\n", 6},
        {2, 22, "", "\r\n\r\n\r\n", 23},
        {2, 22, "\r", "\r\n\r\n", 23},
        {2, 22, "\r\n", "\r\n\r\n\r\n", 23},
        {3, 23, "x", "\r\n\r\n\r\n\r\n\r\n\r\n", 23},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.count) + " at row " + std::to_string(row.row));
        forgetOutput();
        s.cursorRow = row.row;
        s.cursorCol = 17;
        s.inputResult = row.inputResult;
        // The console starts on a row unrelated to the output cursor, with room below, so its own
        // line ends can be counted without scrolling.
        fake.console.moveCursor(10, 17);
        newLines(door, row.count);
        EXPECT_EQ(fake.line.sent, row.sent);
        EXPECT_EQ(s.cursorRow, row.rowAfter);
        // A count below 1 returns before the column is touched.
        EXPECT_EQ(s.cursorCol, row.count < 1 ? 17 : 1);
        // The console ends each line once, however far down the caller is.
        EXPECT_EQ(fake.console.cursorRow(), 10 + std::max<int>(row.count, 0));
        EXPECT_EQ(fake.console.cursorColumn(), row.count < 1 ? 17 : 1);
    }
}

TEST_F(ColourOutputTest, TheExtraLineEndGoesOutEvenInLocalMode) {
    s.localMode = 1;
    s.cursorRow = 23;
    newLines(door, 1);
    // Local mode holds back the ordinary line end; the single one recorded here is the extra one
    // from row 23, which does not depend on localMode.
    EXPECT_EQ(fake.line.sent, "\r\n");
    EXPECT_EQ(s.cursorRow, 23);
}

}  // namespace
}  // namespace vantry
