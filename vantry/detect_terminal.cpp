#include "vantry/detect_terminal.h"

#include "platform/dos.h"
#include "vantry/session_end.h"
#include "vantry/trap.h"

namespace vantry {

namespace {

constexpr int attempts = 2;

// Sends the cursor-position request and takes any "[" within two seconds as
// the start of an ANSI answer; the rest of the answer is not needed.
bool terminalAnswers(Door& door) {
    platform::Line& line = door.os.line;
    line.purgeInput();
    line.sendText(door.session.escapeText + "[6n");
    platform::delaySeconds(door.os, 2);
    while (line.inputWaiting()) {
        if (line.readByte() == '[') {
            line.purgeInput();
            return true;
        }
    }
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
