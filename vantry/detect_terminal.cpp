#include "vantry/detect_terminal.h"

#include "platform/dos.h"
#include "session/cursor_reports.h"
#include "vantry/session_end.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr int attempts = 2;
// What is looked through for the answer after each wait. A cursor report is
// a dozen bytes; a caller that floods the line cannot keep detection going.
constexpr size_t answerScanLimit = 4096;

// Sends the cursor-position request and takes a whole cursor report within
// two seconds as the ANSI answer. What else the caller sent meanwhile is
// dropped; the start of a report cut off by the end of the wait is kept, so
// that its rest is no key either.
bool terminalAnswers(Door& door) {
    platform::Line& line = door.os.line;
    CursorReports& reports = door.cursorReports;
    purgeCallerInput(door);
    line.sendText(door.session.escapeText + "[6n");
    platform::delaySeconds(door.os, 2);
    const int seenBefore = reports.reportsSeen();
    const int64_t now = callerClockMs(door);
    for (size_t taken = 0; taken < answerScanLimit && line.inputWaiting(); ++taken) {
        reports.take(line.readByte(), now);
        if (reports.reportsSeen() > seenBefore) {
            purgeCallerInput(door);
            return true;
        }
    }
    reports.dropKeys();
    return false;
}

}  // namespace

void detectTerminal(Door& door) {
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;

    trap.at(1060);
    if (s.localMode == 1) {
        s.ansiActive = -1;
        return;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        trap.at(1065);
        const bool answered = terminalAnswers(door);
        checkpoint(door);
        trap.at(1070);
        if (answered) {
            s.ansiActive = -1;
            return;
        }
    }
}

}  // namespace vantry
