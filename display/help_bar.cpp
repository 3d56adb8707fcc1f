/*
 * Switches the sysop's two bottom rows between a key legend and the status line. toggleHelpBar
 * flips helpBarShown between 0 and 1 even while the local display is off and skips only the
 * drawing; other values change nothing. drawHelpBar does its work between beginBottomRows and
 * endBottomRows.
 */
#include <string>

#include "display/bottom_rows.h"
#include "display/status_line.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;
using vantry::isPcboardKind;

namespace {

// Codes 24-27 show as the arrows up, down, right and left: the sysop's
// arrow keys.
const std::string pcboardLegend = std::string("ALT-N = NEXT   ALT-X = DOS    ") + '\x18' + " = Time+   " + '\x19' +
                                  " = Time-   " + '\x1a' + " = Level+   " + '\x1b' + " = Level-";
const std::string otherLegend = std::string(" ") + '\x18' + " = Add Time     " + '\x19' + " = Subtract Time     " +
                                '\x1a' + " = Add Level     " + '\x1b' + " = Subtract Level ";
// The blanks inside the brackets fall on columns 12, 24 and 47, where drawHelpBar puts the flags;
// a change of wording before them must move those columns too.
const std::string functionKeyLegend =
    "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";

// Only -1 counts as on, so a flag of 1 shows N.
const char* yesNo(int16_t flag) { return flag == -1 ? "Y" : "N"; }

void drawHelpBar(Door& door, Trap& trap) {
    const Session& s = door.session;
    trap.at(4472);
    beginBottomRows(door);
    putNodeNumber(door);
    const bool pcboard = isPcboardKind(s.dropFileKind);
    putField(door, 24, 3, pcboard ? pcboardLegend : otherLegend);

    trap.at(4474);
    putField(door, 25, 1, functionKeyLegend);
    // The flags must follow the legend, which would otherwise overwrite them with its blanks.
    putField(door, 25, 12, yesNo(s.printerOn));
    putField(door, 25, 24, yesNo(s.pageBell));
    putField(door, 25, 47, yesNo(s.callerAlarm));

    trap.at(4476);
    endBottomRows(door);
}

}  // namespace

void toggleHelpBar(Door& door) {
    Trap trap(door, TrapGroup::output);
    Session& s = door.session;
    trap.at(4462);
    if (s.helpBarShown == 0) {
        s.helpBarShown = 1;
        if (s.localDisplay == -1) drawHelpBar(door, trap);
    } else if (s.helpBarShown == 1) {
        trap.at(4478);
        s.helpBarShown = 0;
        if (s.localDisplay == -1) drawStatusLine(door);
    }
}

}  // namespace display
