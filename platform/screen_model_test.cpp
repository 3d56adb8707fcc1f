/*
 * Feeds text and escape sequences to a ScreenModel and checks the cells, cursor and pen it reports
 * back. Each test, and each entry of the colour and pen tables, starts from a new model, so no
 * colour or cursor position carries over. Colours are compared as whole PC attribute bytes:
 * foreground in bits 0 to 3, background in bits 4 to 6, blink in bit 7.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ScreenModel, StartsBlankInLightGreyOnBlack) {
    ScreenModel model;
    for (auto [row, column] : {std::pair{1, 1}, {13, 40}, {25, 80}}) {
        EXPECT_EQ(model.cell(row, column).character, ' ');
        EXPECT_EQ(model.cell(row, column).attribute, 0x07);
    }
    EXPECT_EQ(model.cursorRow(), 1);
    EXPECT_EQ(model.cursorColumn(), 1);
}

// ANSI colour numbers run red-first, PC colour numbers blue-first; bold is
// brightness and blink is bit 7.
TEST(ScreenModel, SgrGivesThePcAttribute) {
    const struct {
        const char* sgr;
        // For 0;5;1;37;41, white under bold gives 7 | 8 = 0x0F, ANSI red 1 becomes PC red 4 and so
        // 0x40, and blink adds 0x80: 0xCF.
        uint8_t attribute;
    } cases[] = {
        {"\x1b[31m", 0x04},          {"\x1b[33m", 0x06},    {"\x1b[34m", 0x01},
        {"\x1b[36m", 0x03},          {"\x1b[32m", 0x02},    {"\x1b[35m", 0x05},
        {"\x1b[1;31m", 0x0C},        {"\x1b[1;33m", 0x0E},  {"\x1b[1;37m", 0x0F},
        {"\x1b[94m", 0x09},          {"\x1b[1m", 0x0F},     {"\x1b[0;5;1;37;41m", 0xCF},
        {"\x1b[44m", 0x17},          {"\x1b[36;46m", 0x33}, {"\x1b[7m", 0x70},
        {"\x1b[1;31m\x1b[0m", 0x07}, {"\x1b[38;2;1;2;3m", 0x07},
    };
    for (const auto& c : cases) {
        ScreenModel model;
        model.feed(c.sgr);
        model.feed("x");
        EXPECT_EQ(model.cell(1, 1).character, 'x') << c.sgr + 1;
        EXPECT_EQ(int(model.cell(1, 1).attribute), int(c.attribute)) << c.sgr + 1;
    }
}

TEST(ScreenModel, GlyphsReadBackAsCp437) {
    ScreenModel model;
    model.feed("\u2191\u2588\u00e9\u263a\u00a0\u4e2d");
    // The CJK character has no CP437 code and reads as '?'. It takes two columns, so it stands
    // last, where it shifts nothing.
    const uint8_t expected[] = {24, 219, 130, 1, 255, '?'};
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ(int(model.cell(1, column).character), int(expected[column - 1])) << column;
}

TEST(ScreenModel, ScrollRegionKeepsTheRowsBelowIt) {
    ScreenModel model;
    model.feed("\x1b[24;1Hstatus\x1b[25;1Hhelp");
    model.feed("\x1b[1;23r\x1b[1;1Htop");
    // The line feed on row 23, the region's last, moves rows 1 to 23 up by one: "top" is lost,
    // "bottom" lands on row 22 and the cursor stays on row 23.
    model.feed("\x1b[23;1Hbottom\r\n");
    EXPECT_EQ(model.cell(1, 1).character, ' ') << "the region scrolled";
    EXPECT_EQ(model.cell(22, 1).character, 'b');
    EXPECT_EQ(model.cell(23, 1).character, ' ');
    EXPECT_EQ(model.cell(24, 1).character, 's');
    EXPECT_EQ(model.cell(25, 1).character, 'h');
    EXPECT_EQ(model.cursorRow(), 23);
}

TEST(ScreenModel, ErasesCursorAndVisibility) {
    ScreenModel model;
    model.feed("abcdef\x1b[1;3H\x1b[K");
    EXPECT_EQ(model.cell(1, 2).character, 'b');
    EXPECT_EQ(model.cell(1, 3).character, ' ');
    model.feed("\x1b[2;1Hxyz\x1b[2;2H\x1b[0K");
    EXPECT_EQ(model.cell(2, 1).character, 'x');
    EXPECT_EQ(model.cell(2, 2).character, ' ');
    // ANSI blue 4 is PC blue 1, so an erased cell holds 0x10 | 0x07 = 0x17.
    model.feed("\x1b[44m\x1b[2J");
    EXPECT_EQ(model.cell(1, 1).character, ' ');
    EXPECT_EQ(model.cell(1, 1).attribute, 0x17) << "cleared in the current background";
    model.feed("\x1b[7;9H\x1b[?25l");
    EXPECT_EQ(model.cursorRow(), 7);
    EXPECT_EQ(model.cursorColumn(), 9);
    EXPECT_FALSE(model.cursorVisible());
    model.feed("\x1b[?25h");
    EXPECT_TRUE(model.cursorVisible());
}

TEST(ScreenModel, PenSgrBringsThePenBack) {
    const char* pens[] = {"\x1b[1;33;44m", "\x1b[5;31m", "\x1b[7;32m", "\x1b[4m", "\x1b[95;100m", "\x1b[0m"};
    for (const char* pen : pens) {
        ScreenModel model;
        model.feed(pen);
        model.feed("a");
        const std::string restore = model.penSgr();
        // Black on light grey (0x70) matches none of the pens, so "b" equals "a" only if the
        // restore sequence took effect.
        model.feed("\x1b[0;30;47m");
        model.feed(restore);
        model.feed("b");
        EXPECT_EQ(model.cell(1, 2).attribute, model.cell(1, 1).attribute) << pen + 1 << " -> " << restore.substr(1);
    }
}

}  // namespace
}  // namespace platform
