#pragma once
// The real Runner: programs are started directly (fork and exec, found on
// PATH when the name has no slash), never through a shell, so no word of a
// command line can turn into shell syntax.
#include <string>
#include <vector>

#include "platform/runner.h"

namespace platform {

class ProcessRunner : public Runner {
public:
    ProcessRunner() = default;

    // Standard input and output are lineFd (left as they are when it is
    // negative); standard error stays the door's own, the console.
    int run(const std::vector<std::string>& argv, int lineFd) override;
    // $SHELL, or /bin/sh, on the door's own terminal.
    void runShell() override;
};

}  // namespace platform
