#include "display/screen.h"
#include "session/door.h"

namespace display {

using vantry::Door;

ScreenPlace localBackspace(Door& door) {
    platform::Console& console = door.os.console;
    int row = console.cursorRow();
    int column = console.cursorColumn();
    if (column > 1) {
        --column;
    } else if (row > 1) {
        --row;
        column = platform::screenColumns;
    }
    // The blank keeps the cell's colour, and the cursor moves one cell on,
    // as a teletype write does; the caller puts it back on the blank.
    console.putCell(row, column, ' ', console.cell(row, column).attribute);
    if (column < platform::screenColumns) {
        console.moveCursor(row, column + 1);
    } else if (row < platform::screenRows) {
        console.moveCursor(row + 1, 1);
    } else {
        console.moveCursor(row, column);
    }
    return {.row = int16_t(row), .column = int16_t(column)};
}

}  // namespace display
