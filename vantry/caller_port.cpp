#include "vantry/caller_port.h"

#include <cstdlib>
#include <string_view>

#include "display/colour_output.h"
#include "display/screen.h"
#include "platform/dos.h"
#include "vantry/session_end.h"

namespace vantry {

namespace {
constexpr int16_t flowBoth = 3;  // XON/XOFF and RTS/CTS
}

bool lineSpeaksTelnet(const Session& s) {
    const char* chosen = std::getenv("VANTRY_TELNET");
    if (chosen != nullptr && std::string_view(chosen) == "1") return true;
    if (chosen != nullptr && std::string_view(chosen) == "0") return false;
    return s.telnetLine == 1;
}

void openCallerPort(Door& door) {
    Session& s = door.session;
    door.os.line.useTelnet(lineSpeaksTelnet(s));
    if (s.lineHandle > 0) {
        door.os.line.openPort(s.comPort, s.lineHandle, 0, 0, 0, flowBoth, platform::PortDriver::inherited);
    } else if (s.fossilMode == 1) {
        door.os.line.openPort(s.comPort, s.fossilStatus, 0, 0, 0, flowBoth, platform::PortDriver::fossil);
    } else {
        door.os.line.openPort(s.comPort, s.irqNumber, 0, 0, 0, flowBoth, platform::PortDriver::direct);
    }
}

bool fossilMissing(const Session& s) { return s.fossilMode == 1 && s.fossilStatus != fossilPresent; }

void endForMissingFossil(Door& door) {
    int16_t background = 0;
    clearScreen(door, background);
    colourOutput(door, std::string_view("Fossil driver not initialized!"), 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
    platform::delaySeconds(door.os, 5);
    endSession(door, "Y");
}

}  // namespace vantry
