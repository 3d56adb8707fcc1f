/*
 * Prepares rows 24 and 25 for drawing, writes fields into them and gives the screen back to the
 * session. Calls to beginBottomRows and endBottomRows belong in pairs: without the second, the
 * cursor stays hidden and the window still covers the bottom rows.
 */
#include "display/bottom_rows.h"

#include <algorithm>
#include <string>

#include "session/door.h"

namespace display {

using vantry::Door;

void beginBottomRows(Door& door) {
    platform::Console& console = door.os.console;
    console.setCursorVisible(false);
    console.setWindow(1, 25);
    const std::string blanks(platform::screenColumns, ' ');
    putField(door, 24, 1, blanks);
    putField(door, 25, 1, blanks);
    console.moveCursor(24, 1);
}

void endBottomRows(Door& door) {
    platform::Console& console = door.os.console;
    console.setWindow(1, 23);
    console.setColour(15, 0);
    // The position comes from the session, not from the console, so drawing in between may move
    // the console cursor freely.
    console.moveCursor(door.session.cursorRow, door.session.cursorCol);
    console.setCursorVisible(true);
}

void putField(Door& door, int row, int column, std::string_view text, uint8_t attribute) {
    if (column > platform::screenColumns || text.empty()) return;
    // A field starting left of the screen loses its hidden part: "ABCD" at column -1 drops two
    // characters and writes "CD" at column 1. The minimum stops the cut at the text's length.
    if (column < 1) {
        text.remove_prefix(std::min<std::size_t>(text.size(), std::size_t(1 - column)));
        column = 1;
    }
    door.os.console.putText(row, column, text, attribute);
}

void putNodeNumber(Door& door) {
    const int16_t node = door.session.nodeNumber;
    // Always two columns, so a one-digit node does not leave a stray cell.
    putField(door, 24, 1, std::to_string(node) + (node < 10 ? " " : ""), nodeAttribute);
}

}  // namespace display
