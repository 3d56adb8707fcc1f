#include "vantry/screen_repaint.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "vantry/remote_session_for_tests.h"

namespace vantry {
namespace {

class ScreenRepaintTest : public RemoteSessionTest {
protected:
    ScreenRepaintTest() {
        s.ansiActive = -1;
        s.ansiRequested = -1;
        saved.fill(uint16_t(' ' | 0x07 << 8));
    }
    void put(int row, int column, std::string_view text, uint8_t attribute) {
        for (char c : text) {
            saved[size_t((row - 1) * 80 + column - 1)] = uint16_t(uint8_t(c) | attribute << 8);
            ++column;
        }
    }
    platform::ScreenCells saved{};
};

TEST_F(ScreenRepaintTest, BringsBackEveryCellOfTheSessionRows) {
    put(1, 1, "Welcome", 0x0F);
    put(1, 8, "!", 0x0C);                    // a lone cell in its own colour
    put(5, 10, "red on blue", 0x14);
    put(12, 41, "blink", 0x8A);
    put(23, 1, std::string(80, '\xdb'), 0x02);  // a full last row, no line end after it
    repaintSavedScreen(door, saved);
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const uint16_t want = saved[size_t((row - 1) * 80 + column - 1)];
            const platform::Cell got = fake.console.cell(row, column);
            ASSERT_EQ(got.character, want & 0xFF) << row << "," << column;
            ASSERT_EQ(got.attribute, want >> 8) << row << "," << column;
        }
    }
    EXPECT_EQ(s.cursorRow, 23);
}

// Each output the caller got after the clear: where it went and its text.
std::vector<std::string> outputsAfterClear(const std::string& sent) {
    static const std::regex output("\x1b\\[(\\d+;\\d+)f(?:\x1b\\[[0-9;]*m)*([^\x1b]*)\x1b\\[0m");
    std::vector<std::string> found;
    const std::string painted = sent.substr(sent.find("\x1b[2J"));
    for (std::sregex_iterator at(painted.begin(), painted.end(), output), end; at != end; ++at) {
        found.push_back((*at)[1].str() + " " + (*at)[2].str());
    }
    return found;
}

TEST_F(ScreenRepaintTest, EachRunOfOneColourGoesOutAsOneOutput) {
    put(1, 1, "Welcome", 0x0F);
    put(2, 1, "ab", 0x8A);   // blinking: its own run
    put(2, 3, "cd", 0x0A);   // the same colour without blink
    put(3, 40, "x", 0x07);   // a cell like its neighbours
    repaintSavedScreen(door, saved);
    std::vector<std::string> expected = {
        "1;1 Welcome", "1;8  ", "1;9 " + std::string(72, ' '),
        "2;1 ",  // the run of row 1's colour, empty by now
        "2;1 a", "2;2 b", "2;3 c", "2;4 d", "2;5  ", "2;6 " + std::string(75, ' '),
    };
    for (int row = 3; row <= 23; ++row) {
        std::string whole(80, ' ');
        if (row == 3) whole[39] = 'x';
        expected.push_back(std::to_string(row) + ";1 " + whole);
    }
    EXPECT_EQ(outputsAfterClear(fake.line.sent), expected);
}

TEST_F(ScreenRepaintTest, CharacterZeroGoesOutAsItselfWithItsBlinkingColour) {
    put(12, 40, std::string(1, '\0'), 0x8E);  // blinking yellow
    repaintSavedScreen(door, saved);
    const std::string blinkingYellow = "\x1b[1;33;40m\x1b[5;33;40m";
    EXPECT_NE(fake.line.sent.find(blinkingYellow + std::string(1, '\0') + "\x1b[0m"), std::string::npos);
    // The console shows code 0 as the PC did, a blank, in that colour.
    EXPECT_EQ(fake.console.cell(12, 40).character, ' ');
    EXPECT_EQ(fake.console.cell(12, 40).attribute, 0x8E);
}

TEST_F(ScreenRepaintTest, TheStatusRowsStayTheSysops) {
    put(24, 1, "SECRET-24", 0x70);
    put(25, 1, "SECRET-25", 0x70);
    repaintSavedScreen(door, saved);
    EXPECT_EQ(fake.line.sent.find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace vantry
