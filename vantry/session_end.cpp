#include "vantry/session_end.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "display/colour_output.h"
#include "display/screen.h"
#include "dropfiles/common.h"
#include "platform/dos.h"
#include "vantry/command_line.h"
#include "vantry/error_banner.h"
#include "session/signed_number.h"
#include "session/text.h"
#include "session/trap.h"

namespace vantry {

namespace {

// The indentation that centres `measure` on a plain terminal, which cannot
// be positioned: half the spare columns, a half going to the even neighbour.
int16_t plainIndent(const std::string& measure) {
    const int spare = 80 - int(std::min<size_t>(measure.size(), 78));
    const int half = spare / 2;
    return int16_t(spare % 2 != 0 && half % 2 != 0 ? half + 1 : half);
}

// An ANSI terminal centres the text itself; a plain one gets the blanks.
void showCentred(Door& door, const std::string& text, const std::string& measure, int16_t colour,
                 bool lineEnd) {
    if (door.session.ansiActive == -1) {
        display::colourOutput(door, text,
                              {.foreground = colour, .lineEndAfter = lineEnd, .centre = true, .colourCodes = true});
    } else {
        display::colourOutput(door, std::string(plainIndent(measure), ' ') + text,
                              {.foreground = colour, .lineEndAfter = lineEnd, .colourCodes = true});
    }
}

void sayThankYou(Door& door) {
    const Session& s = door.session;
    display::newLines(door, 1);
    showCentred(door, "Thank you for using ^" + s.doorName + "^", "Thank YOU FOR USING " + s.doorName, 14, true);
    display::newLines(door, 1);
    const std::string board = trimmed(s.boardName);
    showCentred(door, "Please wait while |" + board + "| reloads.", "PLEASE WAIT WHILE " + board + " RELOADS.", 11,
                false);
    display::colourOutput(door, std::string_view(" "), {.lineEndAfter = true});
}

void writeBack(Door& door) {
    Session& s = door.session;
    if (s.dropFileKind == DropFileKind::userinfo && s.logoffRequested == 1) s.logoffFlagText = "Y";
    if (!dropfiles::writeDropFile(door)) showErrorScreen(door, "Error writing System File!!", 4);
}

// Drops and raises DTR and sends the modem its hang-up command, with the
// carrier event off so that the dropped line does not come back here. A
// handed-over line without modem lines (a socket, a pseudo-terminal) has no
// DTR: the pauses that frame its changes would only keep the node busy.
void hangUp(Door& door) {
    platform::Services& os = door.os;
    door.carrierEventEnabled = false;
    const int16_t dtrPause = os.line.hangsUpByDtr() ? 2 : 0;
    platform::delaySeconds(os, dtrPause);
    os.line.setDtr(false);
    platform::delaySeconds(os, dtrPause);
    os.line.setDtr(true);
    platform::delaySeconds(os, dtrPause);
    os.line.sendText("ATH1" + door.session.lineEnd);
    platform::delaySeconds(os, 2);
}

void logOff(Door& door) {
    const Session& s = door.session;
    // The BBSes that write CALLINFO.BBS and USERINFO.DAT take 1 for a
    // logoff, the others 62.
    const bool codeOne = s.dropFileKind == DropFileKind::callinfo || s.dropFileKind == DropFileKind::userinfo;
    platform::setExitCode(door.os, codeOne ? 1 : 62);
    display::newLines(door, 1);
    display::colourOutput(door, "Minutes Used:" + signedNumber(s.minutesUsed),
                          {.foreground = 11, .lineEndAfter = true});
    display::newLines(door, 1);
    display::colourOutput(door, "Thanks for calling, " + withVisibleControls(s.firstName) + "!",
                          {.foreground = 10, .lineEndAfter = true});
    if (s.localMode == 0) hangUp(door);
}

}  // namespace

void endSession(Door& door, SessionEnd end) {
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;

    trap.at(1095);
    door.configFile.reset();

    trap.at(1100);
    if (hasCommandWord(door.commandLine, "LOCAL")) {
        // A test run at the sysop's keyboard: no caller, no drop file.
        door.os.console.print("\r\nReturning you to DOS\r\n");
    } else {
        trap.at(1105);
        if (end == SessionEnd::thankYou) sayThankYou(door);
        trap.at(1110);
        if (end == SessionEnd::logOff) s.logoffRequested = 1;
        trap.at(1115);
        writeBack(door);
        trap.at(1120);
        if (s.logoffRequested == 1) logOff(door);
    }

    trap.at(1130);
    if (door.recorder) door.recorder->sessionEnded(door, end);
    if (s.localMode == 0) door.os.line.closePort();
    trap.at(1135);
    terminate(door);
}

void carrierLost(Door& door) {
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;
    trap.at(1010);
    if (s.localDisplay == -1) {
        display::clearScreen(door, 0);
        platform::Console& console = door.os.console;
        console.moveCursor(10, 20);
        console.setColour(12, 0);
        console.print("Carrier lost ...");
        console.setColour(11, 0);
        console.print(" Loading " + s.boardName + "\r\n");
    }
    trap.at(1020);
    endSession(door, SessionEnd::quiet);
}

void checkpoint(Door& door) {
    platform::Line& line = door.os.line;
    if (!door.carrierEventEnabled || !line.carrierEventRaised()) return;
    line.clearCarrierEvent();
    carrierLost(door);
}

}  // namespace vantry
