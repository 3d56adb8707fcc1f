#pragma once
// What a session is, in words for the sysop: the drop-file format and the
// caller's line. The session log and the set-up check both say it so.
#include <cstdint>
#include <string>

#include "platform/environment.h"
#include "session/session.h"

namespace vantry {

// "DOOR.SYS", "PCBOARD.SYS", ... for a drop-file kind; "none" for no format.
std::string dropFileKindName(DropFileKind kind);

struct LineFacts {
    std::string description;  // "COM1 (/dev/ttyS0) at 38400 bps", "standard I/O (a socket)", "local", ...
    bool telnet = false;      // the door would speak telnet on it
    std::string problem;      // why no session could use it; empty when it can
    // Why a session would refuse it before it opens it, ending at once: a
    // line the console would share. Empty otherwise (then also one of the
    // problems).
    std::string refusal;
};

// Looks at the line the session's fields name without opening it: the
// serial device a port stands for, the descriptor the BBS left open, the
// door's standard input and output.
LineFacts examineLine(const platform::Environment& environment, const Session& s);

}  // namespace vantry
