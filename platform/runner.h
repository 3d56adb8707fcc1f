#pragma once
// Running programs without a shell: a command line split at blanks, with the
// caller's line as standard input and output, and the sysop's interactive
// shell on the console terminal.
#include <string>
#include <vector>

#include "platform/program_start.h"

namespace platform {

class Runner {
public:
    virtual ~Runner() = default;
    // Runs argv[0] (found as described by the implementation) with lineFd as
    // standard input and output, and the door's environment with the
    // changes given (the door's own stays as it is); returns its exit status
    // (128 + signal when killed, 127 when it could not be started).
    virtual int run(const std::vector<std::string>& argv, int lineFd, const EnvironmentChanges& environment = {}) = 0;
    // The sysop's $SHELL (or /bin/sh) on the console terminal, waited for;
    // a platform::Failure when it cannot be started.
    virtual void runShell() = 0;
};

}  // namespace platform
