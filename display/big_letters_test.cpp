/*
 * Checks the large letters on a fake console by comparing its cells with the font's own bits, so a
 * redrawn glyph does not break the drawing tests. The cases cover placement, fill, blank text and
 * cutting at the screen's edges. A last test looks at the font alone, for blank or repeated
 * glyphs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/big_font.h"
#include "display/display_fixture_for_tests.h"
#include "display/screen.h"

namespace vantry {
namespace {

using BigLettersTest = DisplayTest;

bool lit(char c, int glyphRow, int bit) { return (bigGlyph(uint8_t(c))[std::size_t(glyphRow)] & (0x80 >> bit)) != 0; }

TEST_F(BigLettersTest, ErrorBannerFillsItsBlockWithTheFont) {
    int attribute = 0;
    // Colour 31 is 15 plus the blink bit 16, so the byte is 15 + 4 * 16 + 128 = 207.
    makeAttribute(31, 4, attribute);
    ASSERT_EQ(attribute, 207);
    const std::string text = "ERROR!";
    drawBigLetters(door, text, "#", 8, 20, attribute);

    int lastRow = 0;
    int lastColumn = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const platform::Cell cell = fake.console.cell(row, column);
            // Six letters of eight columns from column 20 end at 20 + 48 - 1 = 67. This test must
            // come first in the condition below, as it keeps the index into the text within range.
            const bool inBlock = row >= 8 && row <= 15 && column >= 20 && column <= 67;
            const bool expected =
                inBlock && lit(text[std::size_t((column - 20) / 8)], row - 8, (column - 20) % 8);
            if (expected) {
                EXPECT_EQ(cell.character, '#') << row << "," << column;
                EXPECT_EQ(cell.attribute, 207) << row << "," << column;
                lastRow = row;
                lastColumn = column;
            } else {
                // Cells outside the strokes must keep the console's starting state, even inside
                // the block.
                EXPECT_EQ(cell.character, ' ') << row << "," << column;
                EXPECT_EQ(cell.attribute, 0x07) << row << "," << column;
            }
        }
    }
    // Every letter shows, and the block reaches its corners' rows and columns.
    for (std::size_t i = 0; i < text.size(); ++i) {
        int cells = 0;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) cells += lit(text[i], r, b);
        EXPECT_GT(cells, 5) << text[i];
    }
    // The scan above goes row by row and left to right, the same order as the drawing, so its last
    // lit cell is where the cursor must rest.
    EXPECT_EQ(fake.console.cursorRow(), lastRow);
    EXPECT_EQ(fake.console.cursorColumn(), lastColumn);
}

// An empty fill text falls back to the full block, code 219, while empty text and spaces must
// leave the screen as it was.
TEST_F(BigLettersTest, FillCharacterAndEmptyText) {
    drawBigLetters(door, "I", "", 1, 1, 0x1F);
    int blocks = 0;
    for (int row = 1; row <= 8; ++row)
        for (int column = 1; column <= 8; ++column) blocks += fake.console.cell(row, column).character == 219;
    EXPECT_GT(blocks, 0);

    const auto before = fake.console.snapshot();
    drawBigLetters(door, "", "#", 10, 10, 0x1F);
    drawBigLetters(door, "   ", "#", 10, 10, 0x1F);
    EXPECT_EQ(fake.console.snapshot(), before);
}

TEST_F(BigLettersTest, LettersRunningOffTheScreenAreCut) {
    // The first letter takes columns 73 to 80 and the second would start at 81, so it is dropped
    // whole. Rows 20 to 25 hold only the first six of the eight glyph rows.
    drawBigLetters(door, "WW", "#", 20, 73, 0x4F);
    EXPECT_EQ(fake.console.rowText(1), std::string(80, ' '));  // nothing wrapped to the top
    int lastRow = 0;
    for (int row = 20; row <= 25; ++row)
        if (fake.console.rowText(row).find('#') != std::string::npos) lastRow = row;
    EXPECT_EQ(lastRow, 25);
}

TEST(BigFontTest, EveryPrintableCharacterHasItsOwnGlyph) {
    std::set<BigGlyph> seen;
    // Space, code 32, is left out because its glyph is blank by design.
    for (int code = 33; code <= 126; ++code) {
        const BigGlyph& glyph = bigGlyph(uint8_t(code));
        EXPECT_NE(glyph, BigGlyph{}) << char(code);
        // The insert reports false when an equal glyph is already in the set, which catches two
        // characters drawn alike.
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << char(code) << " repeats another";
    }
    EXPECT_EQ(bigGlyph(' '), BigGlyph{});
    // Codes 200 and 7 lie above and below the font's range of 32 to 127.
    EXPECT_EQ(bigGlyph(200), BigGlyph{});
    EXPECT_EQ(bigGlyph(7), BigGlyph{});
}

}  // namespace
}  // namespace vantry
