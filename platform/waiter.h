#pragma once
// Waiting in the kernel until the caller's line or the console has input, the
// line hangs up, or the time limit passes; or, while a program has the line,
// until the program says something or ends, or the console has input; or
// for the console alone. The fake moves the fake clock.
#include <chrono>

#include "platform/runner.h"

namespace platform {

class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void waitForInput(std::chrono::milliseconds limit) = 0;
    virtual void waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) = 0;
    // Waits for a key on the console alone, or for the limit: the caller's
    // line plays no part. False, without waiting, when the console is gone
    // and no key can come; with no console at all it waits out the limit.
    virtual bool waitForConsole(std::chrono::milliseconds limit) = 0;
};

}  // namespace platform
