#pragma once
// DOOR32.SYS, as the BBSes of today write it for native doors: eleven lines
// (comm type, line handle, rate, BBS software, user record, real name,
// alias, security level, time left, emulation, node). It is read (kind 11)
// and never written back: the format has no write-back.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace dropfiles {

// Where a DOOR32.SYS puts the caller's line, from its comm type (0 local,
// 1 serial, 2 telnet) and its handle. BBSes on Linux write comm type 0 for
// remote callers too: with -1 for standard input and output, or with the
// caller's socket, which the door then inherits.
enum class Door32Line {
    local,            // comm type 0 with handle 0, none, or one not inherited; an unknown comm type
    standardStreams,  // comm type 0 with -1, comm type 2 with -1 or 0
    descriptor,       // comm type 1 or 2 with a descriptor above 0, comm type 0 with an inherited one
    serialPort,       // comm type 1 without one: the port of COM1
};
Door32Line door32Line(int16_t commType, int16_t handle);

// The comm type and handle of the DOOR32.SYS at `path`, its first two
// lines; nothing for a file that cannot be read.
struct Door32Handover {
    int16_t commType = 0;
    int16_t handle = 0;
};
std::optional<Door32Handover> door32Handover(platform::FileSystem& files, const std::string& path);

// True when the DOOR32.SYS at `path` puts the caller's line on the door's
// standard input and output; false for any other line and for a file that
// cannot be read.
bool door32UsesStandardStreams(platform::FileSystem& files, const std::string& path);

}  // namespace dropfiles
