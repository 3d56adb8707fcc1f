#include "vantry/caller_port.h"

#include <string_view>

#include "display/colour_output.h"
#include "display/screen.h"
#include "platform/dos.h"
#include "vantry/session_end.h"

namespace vantry {

namespace {
constexpr int16_t flowBoth = 3;  // XON/XOFF and RTS/CTS
}

void openCallerPort(Door& door) {
    Session& s = door.session;
    if (s.fossilMode == 1) {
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
