#pragma once
// Running programs without a shell: a command line split at blanks, with the
// caller's line as standard input and output, and the sysop's interactive
// shell on the console terminal.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_start.h"

namespace platform {

// A program the door started and watches while it runs: what it says on its
// standard error comes to the door, and the door may end it.
class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    // What it wrote on its standard error since the last call; never waits.
    virtual std::string takeMessages() = 0;
    // Its exit status once it has ended (128 + signal when killed, 127 when
    // it could not be started); nothing while it runs.
    virtual std::optional<int> exitStatus() = 0;
    // Asks it to end, kills it when it does not within a few seconds, and
    // waits for it; its exit status.
    virtual int stop() = 0;
    // What a wait for it watches: its standard error and its end; -1 when
    // there is nothing to watch.
    virtual int messageDescriptor() const = 0;
    virtual int endDescriptor() const = 0;
};

class Runner {
public:
    virtual ~Runner() = default;
    // Starts argv[0] (found as described by the implementation) with lineFd
    // as standard input and output, and the door's environment with the
    // changes given (the door's own stays as it is).
    virtual std::unique_ptr<RunningProgram> start(const std::vector<std::string>& argv, int lineFd,
                                                  const EnvironmentChanges& environment = {}) = 0;
    // The sysop's $SHELL (or /bin/sh) on the console terminal, waited for;
    // a platform::Failure when it cannot be started.
    virtual void runShell() = 0;
};

}  // namespace platform
