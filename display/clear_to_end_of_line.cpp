#include "display/colour_output.h"
#include "display/screen.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;

void clearToEndOfLine(Door& door, int16_t row, int16_t column, int16_t background) {
    Trap trap(door, TrapGroup::clearLine);
    Session& s = door.session;
    platform::Console& console = door.os.console;

    trap.at(9102);
    if (row < 1 || row > 23 || column < 1 || column > 80) return;
    const std::string eraseText = colourSequence(s, 15, background) + "\x1b[0K";

    trap.at(9110);
    {
        const platform::Console::Hidden unseen(console, s.localDisplay != -1);
        // No line end after the erase: on row 23, the bottom of the session
        // window, it would scroll the local session rows, which the caller's
        // screen does not do.
        console.moveCursor(row, column);
        console.write(eraseText);
    }

    trap.at(9120);
    if (s.localMode == 0) {
        colourOutput(door, std::string_view(), {.foreground = 0, .row = row, .column = column});
        door.os.line.sendText(eraseText);
    }

    trap.at(9131);
    colourOutput(door, std::string_view(), {.foreground = 0, .row = s.cursorRow, .column = s.cursorCol});
    console.moveCursor(s.cursorRow, s.cursorCol);
}

}  // namespace display
