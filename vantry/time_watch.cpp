#include "vantry/time_watch.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "display/colour_output.h"
#include "platform/dos.h"
#include "vantry/caller_port.h"
#include "vantry/session_end.h"
#include "session/signed_number.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr int32_t secondsPerDay = 86400;

// Differences of the session clock are taken modulo the day, so that a spell
// that spans its midnight is measured as it lasted rather than going
// negative.
int32_t secondsSince(int32_t earlier, int32_t now) {
    return ((now - earlier) % secondsPerDay + secondsPerDay) % secondsPerDay;
}

bool inReopenWindow(int32_t idle) { return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115); }

std::string timeoutText(int16_t timeoutSeconds) {
    return "Keyboard timeout after" + signedNumber(timeoutSeconds / 60) + "." +
           std::to_string(timeoutSeconds % 60 * 100 / 60) + " minutes . . .";
}

// The last word before the door ends the session: bright red with a bell,
// centred on a line of its own.
constexpr display::ColourOutputArgs lastWarning{.foreground = 12, .beep = true, .lineEndAfter = true, .centre = true};

[[noreturn]] void endForInactivity(Door& door) {
    display::newLines(door, 2);
    display::colourOutput(door, timeoutText(door.session.inactivityTimeout), lastWarning);
    platform::delaySeconds(door.os, 3);
    endSession(door, SessionEnd::thankYou);
}

[[noreturn]] void endForExpiredTime(Door& door) {
    display::newLines(door, 1);
    display::colourOutput(door, std::string_view("Sorry, but your time has expired!"), lastWarning);
    endSession(door, SessionEnd::thankYou);
}

// Closes and re-opens the port during a long idle spell, with the carrier
// event off meanwhile so that the close itself does not count as a loss.
void reopenPort(Door& door) {
    platform::Line& line = door.os.line;
    door.carrierEventEnabled = false;
    line.closePort();
    platform::delaySeconds(door.os, 2);
    openCallerPort(door);
    if (fossilMissing(door.session)) endForMissingFossil(door);
    if (line.noCarrier()) carrierLost(door);
    line.clearCarrierEvent();
    door.carrierEventEnabled = true;
    door.session.localMode = 0;
}

}  // namespace

int32_t checkTimeLimits(Door& door, int32_t lastActivity) {
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;

    trap.at(1200);
    const int32_t now = secondsSinceMidnight(door);
    const int32_t lastKey = lastActivity < 1 ? now : lastActivity;
    const int32_t idle = secondsSince(lastKey, now);
    if (s.inactivityTimeout < 60) s.inactivityTimeout = 300;

    trap.at(1205);
    if (idle > s.inactivityTimeout) endForInactivity(door);
    if (s.minutesRemaining < 2) endForExpiredTime(door);

    trap.at(1210);
    door.os.console.moveCursor(s.cursorRow, s.cursorCol);
    const bool remote = s.baudRate != "LOCAL" || s.localMode == 0;
    if (remote && inReopenWindow(idle)) reopenPort(door);
    return lastKey;
}

}  // namespace vantry
