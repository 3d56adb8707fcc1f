/*
 * Shows the ENTER prompt, waits in readInput and hides what is typed. With ANSI the prompt stands
 * centred on row 23 and is wiped afterwards, and the cursor position is put back; without it the
 * prompt goes on a new line and stays.
 */
#include "vantry/continue_prompt.h"

#include <string>
#include <string_view>

#include "display/colour_output.h"
#include "display/screen.h"
#include "vantry/input.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr std::string_view ansiPrompt = " Press <%}ENTER}> to Continue ";
constexpr std::string_view plainPrompt = " Press <ENTER> to Continue ";
constexpr int16_t lastTextRow = 23;

}  // namespace

void pressEnterPrompt(Door& door) {
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;
    const bool ansi = s.ansiActive == -1;

    trap.at(1080);
    // Makes room on a full screen. The position is saved only after this, so it is the one that
    // holds once the text has scrolled.
    if (s.cursorRow == lastTextRow) display::newLines(door, 1);
    const int16_t row = s.cursorRow;
    const int16_t col = s.cursorCol;
    if (ansi) {
        display::clearToEndOfLine(door, lastTextRow, 1, 0);
        display::colourOutput(door, ansiPrompt,
                              {.foreground = 12, .row = lastTextRow, .column = 1, .centre = true, .colourCodes = true});
    } else {
        if (s.cursorRow < lastTextRow) display::newLines(door, 1);
        display::colourOutput(door, std::string(27, ' ') + std::string(plainPrompt), {});
    }
    // Set before the read, so that ENTER adds no line break behind the prompt.
    s.suppressNextNewline = 1;

    trap.at(1085);
    readInput(door,
              {.maxLength = 80, .echoForeground = 0, .returnAtLimit = false, .promptForeground = 11, .echoTyped = false});

    trap.at(1090);
    if (ansi) {
        display::clearToEndOfLine(door, lastTextRow, 1, 0);
        s.cursorRow = row;
        s.cursorCol = col;
    }
}

}  // namespace vantry
