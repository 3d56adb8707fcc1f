#pragma once
// The real Runner: programs are started directly (posix_spawn, found on
// PATH when the name has no slash), never through a shell, so no word of a
// command line can turn into shell syntax.
#include <memory>
#include <string>
#include <vector>

#include "platform/runner.h"

namespace platform {

class ProcessRunner : public Runner {
public:
    // The sysop's shell runs on the door's own standard input and output.
    ProcessRunner() = default;
    // The shell runs on `consoleFd` instead; -1 when there is no console, so
    // no shell: when a BBS hands the caller's line over as standard input
    // and output, a shell there would be the caller's.
    explicit ProcessRunner(int consoleFd) : consoleFd_(consoleFd) {}

    // Standard input and output are lineFd (left as they are when it is
    // negative); standard error is a pipe to the door, so that nothing the
    // program says reaches the console unless the door shows it.
    std::unique_ptr<RunningProgram> start(const std::vector<std::string>& argv, int lineFd,
                                          const EnvironmentChanges& environment = {}) override;
    // $SHELL, or /bin/sh, on the console. A shell that cannot be started is
    // the failure 53 (7 when no process can be made).
    void runShell() override;

private:
    int consoleFd_ = 0;
};

}  // namespace platform
