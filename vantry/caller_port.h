#pragma once
// Opening the caller's port the one way start-up and the idle re-open both
// do it, and the end of a session whose FOSSIL driver did not answer.
#include <cstdint>

#include "platform/environment.h"
#include "session/session.h"

namespace vantry {

inline constexpr int16_t fossilPresent = 6484;  // the FOSSIL driver's answer, hex 1954

// The descriptor the BBS left open when lineHandle names one; else through
// the FOSSIL driver when fossilMode is 1 (fossilStatus gets its answer),
// else directly with irqNumber; speed 0 keeps the BBS's settings. The line
// speaks telnet as lineSpeaksTelnet says. A caller that then takes none of
// the door's output for longer than the inactivity limit is a lost carrier.
void openCallerPort(Door& door);
// telnetLine, unless VANTRY_TELNET says otherwise: "1" for a BBS that hands
// over a telnet connection with another drop file, "0" for a raw socket
// that a DOOR32.SYS hands over.
bool lineSpeaksTelnet(const platform::Environment& environment, const Session& s);
bool fossilMissing(const Session& s);
// "Fossil driver not initialized!" on both sides, 5 seconds, then "Y".
[[noreturn]] void endForMissingFossil(Door& door);

}  // namespace vantry
