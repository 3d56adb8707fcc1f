#pragma once
// The port line of DORINFOx.DEF and CALLINFO.BBS. Most BBSes write it as
// COM1 or COM1:, but WWIV's CALLINFO.BBS writes the bare number "1"; read by
// the COMn rule alone, that number would turn a caller on port 1 into a
// session at the sysop's keyboard, and the door would never talk to them.
#include <string>

#include "dropfiles/session_names.h"

namespace dropfiles {

// As applyPortLine, with a bare number taken as the port itself: "1" is
// port 1, "0" or "16" make the session local. True for a serial port.
bool applyPortText(Session& session, const std::string& portText);

}  // namespace dropfiles
