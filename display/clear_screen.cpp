/*
 * Clears the caller's screen and the local console to one background, puts the session cursor at
 * row 1, column 1 and redraws the status line if the local display is on. The caller is served
 * first, with an ANSI clear or a plain form feed. The background really used is returned, which
 * may differ from the one asked for.
 */
#include "display/colour_output.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;

namespace {

// Callers may pass a bright or blinking colour number; only 0-7 exist as a
// background.
int16_t normalisedBackground(int16_t background) {
    // The tests run from the highest range down, so each subtracts the right base: 26 becomes 2,
    // 12 becomes 4, and 35 falls back to 0.
    if (background > 31) return 0;
    if (background >= 24) return int16_t(background - 24);
    if (background >= 16) return int16_t(background - 16);
    if (background >= 8) return int16_t(background - 8);
    return background;
}

}  // namespace

int16_t clearScreen(Door& door, int16_t background) {
    Trap trap(door, TrapGroup::output);
    Session& s = door.session;
    platform::Console& console = door.os.console;

    trap.at(2090);
    s.cursorRow = 1;
    s.cursorCol = 1;
    background = normalisedBackground(background);
    // The colour goes before the erase because terminals commonly fill erased cells with the
    // current background.
    const std::string clearText = colourSequence(s, 15, background) + "\x1b[2J";

    trap.at(2095);
    if (s.localMode == 0) door.os.line.sendText(s.ansiActive == -1 ? clearText : std::string("\f"));

    trap.at(2100);
    {
        const platform::Console::Batch oneWrite(console);
        const platform::Console::Hidden unseen(console, s.localDisplay != -1);
        console.moveCursor(1, 1);
        if (s.ansiActive == -1) {
            console.write(clearText + "\r\n");
        } else {
            // Limiting the window to rows 1-23 keeps this clear off the two bottom rows.
            console.setWindow(1, 23);
            console.setColour(15, background);
            console.clearWindow();
        }
    }
    // An ANSI clear wipes the bottom rows as well.
    trap.at(2110);
    if (s.localDisplay == -1) drawStatusLine(door);
    return background;
}

}  // namespace display
