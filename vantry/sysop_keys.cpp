#include "vantry/sysop_keys.h"

#include <cstdint>
#include <limits>
#include <string>

#include "display/status_line.h"
#include "vantry/session_end.h"
#include "vantry/sysop_actions.h"
#include "session/trap.h"

namespace vantry {

namespace {

// Key codes: a character's code, or an extended key's scan code x 256.
enum KeyCode : int16_t {
    altX = 11520,
    altN = 12544,
    f3 = 15616,
    f4 = 15872,
    f5 = 16128,
    f7 = 16640,
    f8 = 16896,
    f9 = 17152,
    f10 = 17408,
    home = 18176,
    up = 18432,
    left = 19200,
    right = 19712,
    down = 20480,
};

// The arrows: time given (Up) or taken (Down), security level lowered or
// raised.
struct Adjustment {
    int16_t code;
    int16_t minutesTaken;
    int32_t levelChange;
};
constexpr Adjustment adjustments[] = {
    {up, -5, 0},
    {down, 5, 0},
    {left, 0, -1},
    {right, 0, 1},
};

// The switches the BBS keeps for the caller, shown in the help bar.
struct Switch {
    int16_t code;
    int16_t Session::*field;
};
constexpr Switch switches[] = {
    {f3, &Session::printerOn},
    {f4, &Session::pageBell},
    {f7, &Session::callerAlarm},
};

// The PCBoard one-letter flags.
struct FlagKey {
    int16_t code;
    char letter;
};
constexpr FlagKey flagKeys[] = {
    {altX, 'X'},
    {altN, 'N'},
};

void adjust(Door& door, const Adjustment& a) {
    Session& s = door.session;
    deductMinutes(door, a.minutesTaken);
    const int64_t level = int64_t(s.securityLevel) + a.levelChange;
    if (level < std::numeric_limits<int32_t>::min() || level > std::numeric_limits<int32_t>::max()) {
        fail(error::overflow);
    }
    s.securityLevel = int32_t(level);
    display::drawStatusLine(door);
}

void flipSwitch(Door& door, int16_t Session::*field) {
    Session& s = door.session;
    s.*field = s.*field == -1 ? 0 : -1;
    // Shown again with the new setting, whichever bar was up.
    s.helpBarShown = 0;
    display::toggleHelpBar(door);
}

void flipPcbFlag(Door& door, char letter) {
    Session& s = door.session;
    if (isPcboardKind(s.dropFileKind)) {
        s.pcbSysopFlag = s.pcbSysopFlag == std::string(1, letter) ? " " : std::string(1, letter);
    }
    if (s.localDisplay == -1) display::drawStatusLine(door);
}

void switchLocalDisplay(Door& door) {
    Session& s = door.session;
    platform::Console& console = door.os.console;
    const std::string blankRow(80, ' ');
    constexpr uint8_t blackOnWhite = 0x70;
    if (s.localDisplay == 0) {
        s.localDisplay = -1;
        console.setWindow(1, 25);
        console.putText(24, 1, blankRow, blackOnWhite);
        console.putText(25, 1, blankRow, blackOnWhite);
        console.setColour(7, 0);
        console.setWindow(1, 23);
        console.moveCursor(1, 1);
        console.setCursorVisible(true);
        display::drawStatusLine(door);
    } else {
        // The sysop's screen goes blank; the console's model keeps the
        // caller's screen for a chat or shell to repaint.
        s.localDisplay = 0;
        console.blankTerminal();
    }
}

}  // namespace

void dispatchSysopKey(Door& door) {
    Trap trap(door, TrapGroup::framework);
    const int16_t code = door.session.lastKeyCode;
    for (const Adjustment& a : adjustments) {
        if (a.code == code) return adjust(door, a);
    }
    for (const Switch& sw : switches) {
        if (sw.code == code) return flipSwitch(door, sw.field);
    }
    for (const FlagKey& f : flagKeys) {
        if (f.code == code) return flipPcbFlag(door, f.letter);
    }
    switch (code) {
        case home:
            display::toggleHelpBar(door);
            break;
        case f5:
            runDosShell(door);
            break;
        case f8:
            endSession(door, SessionEnd::thankYou);
        case f9:
            switchLocalDisplay(door);
            break;
        case f10:
            // Chat cannot nest in chat.
            if (door.session.chatActive == 0) runChat(door);
            break;
        default:
            // ESC is the input engine's own (it ends a chat line); every
            // other key means nothing here.
            break;
    }
}

}  // namespace vantry
