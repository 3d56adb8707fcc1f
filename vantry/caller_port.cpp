#include "vantry/caller_port.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "display/colour_output.h"
#include "display/screen.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "session/door.h"
#include "vantry/session_end.h"
#include "vantry/local_notice.h"
#include "vantry/session_facts.h"

namespace vantry {

namespace {

constexpr int16_t flowBoth = 3;  // XON/XOFF and RTS/CTS

// The door waits on a caller that holds its output back (a full window, an
// XOFF) as long as it lets a caller sit idle, measured from the moment the
// line stopped taking bytes; after that the caller is as good as gone.
// Meanwhile the line keeps watching the carrier and the BBS's signals.
platform::Line::OutputPatience patienceWithHeldOutput(Door& door) {
    return [&door, heldSince = std::chrono::milliseconds{0}](bool holdBegan) mutable {
        const std::chrono::milliseconds now = door.os.clock.monotonic();
        if (holdBegan) heldSince = now;
        const int16_t allowed = door.session.inactivityTimeout;
        const std::chrono::seconds limit{allowed < 60 ? 300 : allowed};
        return now - heldSince <= limit;
    };
}

}  // namespace

bool lineSpeaksTelnet(const platform::Environment& environment, const Session& s) {
    const std::optional<std::string> chosen = environment.get("VANTRY_TELNET");
    if (chosen == "1") return true;
    if (chosen == "0") return false;
    return s.telnetLine == 1;
}

void openCallerPort(Door& door) {
    Session& s = door.session;
    // A line the console shares would lose the caller's bytes to the
    // sysop's side: the session ends at once, and says why.
    if (const std::string refusal = examineLine(door.os.environment, s).refusal; !refusal.empty()) {
        throw platform::Failure{platform::error::deviceUnavailable, "", refusal};
    }
    door.os.line.useTelnet(lineSpeaksTelnet(door.os.environment, s));
    door.os.line.whileOutputHeld(patienceWithHeldOutput(door));
    using platform::PortDriver;
    platform::Line& line = door.os.line;
    if (s.lineHandle > 0) {
        line.openPort({.port = s.comPort, .driver = PortDriver::inherited, .descriptor = s.lineHandle,
                       .flowControl = flowBoth});
    } else if (s.fossilMode == 1) {
        const std::optional<int16_t> answer =
            line.openPort({.port = s.comPort, .driver = PortDriver::fossil, .flowControl = flowBoth});
        if (answer) s.fossilStatus = *answer;
    } else {
        line.openPort({.port = s.comPort, .driver = PortDriver::direct, .irqNumber = s.irqNumber,
                       .flowControl = flowBoth});
    }
}

bool fossilMissing(const Session& s) { return s.fossilMode == 1 && s.fossilStatus != fossilPresent; }

void endForMissingFossil(Door& door) {
    display::clearScreen(door, 0);
    display::colourOutput(
        door, std::string_view("Fossil driver not initialized!"),
        {.foreground = 12, .blink = true, .row = 10, .column = 1, .lineEndAfter = true, .centre = true});
    // The why, for the sysop alone: what the BBS handed over.
    if (const std::string problem = examineLine(door.os.environment, door.session).problem; !problem.empty()) {
        showLocalNotice(door.os.console, 12, problem);
    }
    platform::delaySeconds(door.os, 5);
    endSession(door, SessionEnd::thankYou);
}

}  // namespace vantry
