/*
 * Shows a running transfer on the sysop's bottom two rows and afterwards restores what stood
 * there. Drawing leaves helpBarShown untouched, and endTransferStatus relies on that to choose
 * between status line and help bar.
 */
#include "display/transfer_status.h"

#include <string>

#include "display/bottom_rows.h"
#include "display/status_line.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Trap;
using vantry::TrapGroup;

namespace {

// The one sysop key that acts while a transfer runs (vantry/sysop_keys.h).
constexpr const char* stopLegend = "F6=Stop transfer";

}  // namespace

void drawTransferStatus(Door& door, const TransferShown& shown) {
    Trap trap(door, TrapGroup::output);
    trap.at(4480);
    if (door.session.localDisplay != -1) return;
    beginBottomRows(door);
    putNodeNumber(door);
    putField(door, 24, 4, shown.action + " " + shown.file);

    trap.at(4482);
    putField(door, 25, 1, "Bytes: " + std::to_string(shown.bytes));
    putField(door, 25, 24, "Rate: " + std::to_string(shown.charactersPerSecond) + " cps");
    putField(door, 25, 44, "Files done: " + std::to_string(shown.filesDone));
    putField(door, 25, 64, stopLegend);

    trap.at(4484);
    endBottomRows(door);
}

void endTransferStatus(Door& door) {
    Trap trap(door, TrapGroup::output);
    trap.at(4486);
    // Read first, because drawStatusLine clears the flag when it draws.
    const bool helpBarWasUp = door.session.helpBarShown == 1;
    drawStatusLine(door);
    if (helpBarWasUp) {
        // With the local display off drawStatusLine leaves the flag at 1, and toggling from there
        // would end at 0. Starting from 0 gives 1 either way.
        door.session.helpBarShown = 0;
        toggleHelpBar(door);
    }
}

}  // namespace display
