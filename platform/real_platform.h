#pragma once
// The real platform the program runs on: the system clock, the caller's line
// (a serial device by path, or the descriptors a BBS hands over with /FD),
// the console terminal, DOS services and the runner.
#include <memory>
#include <string>

#include "platform/services.h"

namespace platform {

// The program's arguments joined by blanks, leading blanks removed,
// upper-cased.
std::string commandLine(int argc, char** argv);

class RealPlatform {
public:
    // handedOver: standard input and output are the caller's line (/FD), so
    // the console is the terminal named by VANTRY_CONSOLE, if any.
    static std::unique_ptr<RealPlatform> create(bool handedOver);
    virtual ~RealPlatform() = default;
    virtual Services& services() = 0;
};

}  // namespace platform
