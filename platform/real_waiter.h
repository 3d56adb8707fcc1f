#pragma once
// Waits in the kernel for a byte or hang-up on the caller's line (or, while
// a program has the line, for the program's messages and end), a key on the
// console terminal, or the time limit, whichever comes first. A signal ends
// the wait early.
#include "platform/fd_line.h"
#include "platform/terminal.h"
#include "platform/waiter.h"

namespace platform {

class RealWaiter : public Waiter {
public:
    // terminal may be null (no console).
    RealWaiter(FdLine& line, Terminal* terminal) : line_(line), terminal_(terminal) {}
    void waitForInput(std::chrono::milliseconds limit) override;
    void waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) override;

private:
    FdLine& line_;
    Terminal* terminal_;
};

}  // namespace platform
