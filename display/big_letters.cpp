/*
 * Paints text as letters of 8 x 8 cells straight onto the local console, one glyph row at a time
 * across the whole text. Nothing is sent to the caller's line and the session's own cursor is left
 * alone.
 */
#include "display/big_font.h"
#include "display/screen.h"
#include "session/door.h"

namespace display {

using vantry::Door;

void drawBigLetters(Door& door, const std::string& text, const std::string& fillText, int row, int column,
                    int attribute) {
    if (text.empty()) return;
    platform::Console& console = door.os.console;
    const uint8_t fill = fillText.empty() ? uint8_t(219) : uint8_t(fillText[0]);  // 219: full block
    int lastRow = 0;
    int lastColumn = 0;
    for (int glyphRow = 0; glyphRow < 8; ++glyphRow) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const uint8_t bits = bigGlyph(uint8_t(text[i]))[std::size_t(glyphRow)];
            for (int bit = 0; bit < 8; ++bit) {
                // Unlit cells are skipped, not blanked, so whatever was on the screen shows
                // through between the strokes.
                if ((bits & (0x80 >> bit)) == 0) continue;
                const int r = row + glyphRow;
                const long c = column + 8L * long(i) + bit;
                // Letters that run off the screen are cut, not wrapped.
                if (r < 1 || r > platform::screenRows || c < 1 || c > platform::screenColumns) continue;
                console.putCell(r, int(c), fill, uint8_t(attribute));
                lastRow = r;
                lastColumn = int(c);
            }
        }
    }
    // Rows count from 1, so 0 means no cell was written, as for spaces or text wholly off the
    // screen, and the cursor stays put.
    if (lastRow != 0) console.moveCursor(lastRow, lastColumn);
}

}  // namespace display
