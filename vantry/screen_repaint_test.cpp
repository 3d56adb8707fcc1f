#include "vantry/screen_repaint.h"

#include <gtest/gtest.h>

#include <string>

#include "vantry/remote_session_fixture.h"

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

TEST_F(ScreenRepaintTest, CharacterZeroGoesOutAsItselfWithItsBlinkingColour) {
    put(12, 40, std::string(1, '\0'), 0x8E);  // blinking yellow
    repaintSavedScreen(door, saved);
    const std::string blinkingYellow = "\x1b[1;33;40m\x1b[5;33;40m";
    EXPECT_NE(fake.line.sent.find(blinkingYellow + std::string(1, '\0') + "\x1b[0m"), std::string::npos);
}

TEST_F(ScreenRepaintTest, TheStatusRowsStayTheSysops) {
    put(24, 1, "SECRET-24", 0x70);
    put(25, 1, "SECRET-25", 0x70);
    repaintSavedScreen(door, saved);
    EXPECT_EQ(fake.line.sent.find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace vantry
