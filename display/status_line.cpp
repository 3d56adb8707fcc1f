/*
 * Paints the sysop's bottom two rows from the session: caller, door name, minutes used and logon
 * time on row 24, the caller's record, minutes left and the clock on row 25. drawStatusLine brings
 * the minutes up to date, then, with the local display on, runs both row painters between
 * beginBottomRows and endBottomRows. Fields sit at fixed columns, and a later one covers an
 * earlier one where they meet. The trap.at calls set the location that a failure is reported with.
 */
#include "display/status_line.h"

#include <string>

#include "display/bottom_rows.h"
#include "display/number_form.h"
#include "session/time_left.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;
using vantry::computeTimeLeft;
using vantry::isPcboardKind;
using vantry::timeOfDay;

namespace {

constexpr uint8_t pcbFlagAttribute = 0xF0;  // blinking black on light grey

// Minute counts always end in column 73; four digits need column 70.
void putMinutes(Door& door, int row, int32_t minutes) {
    if (minutes > 999) {
        putField(door, row, 70, maskedNumber(minutes, "####"));
    } else {
        putField(door, row, 71, maskedNumber(minutes, "###"));
    }
}

// The mask follows the digit count, so 42 gives "42" and 4200 gives "4,200" without padding. A
// single digit goes through plainNumber, which turns 5 into " 5 ".
std::string timesOnText(int32_t timesOn) {
    if (timesOn > 9999) return maskedNumber(timesOn, "##,###");
    if (timesOn >= 1000) return maskedNumber(timesOn, "#,###");
    if (timesOn > 99) return maskedNumber(timesOn, "###");
    if (timesOn > 9) return maskedNumber(timesOn, "##");
    return plainNumber(timesOn);
}

void drawRow24(Door& door, Trap& trap) {
    const Session& s = door.session;
    trap.at(4450);
    putNodeNumber(door);

    trap.at(4452);
    const bool errorCorrectedRemote = s.localMode == 0 && s.errorCorrected != 0;
    const std::string caller = "(" + s.baudRate + (errorCorrectedRemote ? "E" : "") + ") " + s.userName;
    putField(door, 24, 3, caller);

    trap.at(4454);
    // The door name stands in the middle unless a long caller name reaches
    // it; then it keeps two columns' distance from where the name ended.
    const std::string title = s.doorName + s.doorVersion;
    const int spare = 79 - int(title.size());
    const int centred = spare >= 0 ? spare / 2 : (spare - 1) / 2;  // rounded down
    const int afterCaller = 3 + int(caller.size());
    // "Tolvex v1.0" has 11 characters: spare is 68 and the title starts in column 34. A caller
    // text of 48 characters ends in column 50, so afterCaller is 51 and the title moves to 53.
    putField(door, 24, afterCaller > centred ? afterCaller + 2 : centred, title);

    trap.at(4456);
    putMinutes(door, 24, s.minutesUsed);

    trap.at(4458);
    if (isPcboardKind(s.dropFileKind) && !s.pcbSysopFlag.empty()) {
        putField(door, 24, 74, s.pcbSysopFlag.substr(0, 1), pcbFlagAttribute);
    }

    trap.at(4460);
    putField(door, 24, 75, s.logonTime);
}

void drawRow25(Door& door, Trap& trap) {
    const Session& s = door.session;
    trap.at(4464);
    putField(door, 25, 1, s.ansiActive == -1 ? "G" : "A");
    putField(door, 25, 3, "(" + s.lastDateCalled + ")  ");
    // No session field feeds the number in "Sec()"; it is always 0.
    putField(door, 25, 15, "Sec(0)=" + std::to_string(s.securityLevel));

    trap.at(4466);
    putField(door, 25, 27,
             "Times On=" + timesOnText(s.timesOn) + "  Up:Dn=" + std::to_string(s.totalUploads) + ":" +
                 std::to_string(s.totalDownloads));
    putField(door, 25, 60, "HOME=Help");

    trap.at(4468);
    putMinutes(door, 25, s.minutesRemaining);
    // Must follow putMinutes: 20000 minutes come out as "%20000" in columns 70 to 75, and the
    // clock then takes column 75 back.
    putField(door, 25, 75, timeOfDay(door).substr(0, 5));
}

}  // namespace

void drawStatusLine(Door& door) {
    Trap trap(door, TrapGroup::output);
    trap.at(4444);
    computeTimeLeft(door);
    if (door.session.localDisplay != -1) return;

    trap.at(4446);
    const platform::Console::Batch oneWrite(door.os.console);
    beginBottomRows(door);
    // Set only after the display check, so with the local display off a helpBarShown of 1 survives
    // this call.
    door.session.helpBarShown = 0;
    drawRow24(door, trap);
    drawRow25(door, trap);

    trap.at(4470);
    endBottomRows(door);
}

}  // namespace display
