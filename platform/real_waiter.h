#pragma once
// Waits in the kernel for a byte or hang-up on the caller's line (or, while
// a program has the line, for the program's messages and end), a key on the
// console terminal, a change of the wall clock, or the time limit, whichever
// comes first. A signal ends the wait early.
#include <initializer_list>

#include "platform/fd_line.h"
#include "platform/terminal.h"
#include "platform/waiter.h"

namespace platform {

class RealWaiter : public Waiter {
public:
    // terminal may be null (no console).
    RealWaiter(FdLine& line, Terminal* terminal);
    ~RealWaiter() override;
    RealWaiter(const RealWaiter&) = delete;
    RealWaiter& operator=(const RealWaiter&) = delete;

    void waitForInput(std::chrono::milliseconds limit) override;
    void waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) override;
    bool waitForConsole(std::chrono::milliseconds limit) override;

private:
    void armClockChangeTimer();
    void waitForAny(std::initializer_list<int> descriptors, std::chrono::milliseconds limit);

    FdLine& line_;
    Terminal* terminal_;
    int clockChange_ = -1;  // timer the kernel cancels when the wall clock is set; -1 without one
};

}  // namespace platform
