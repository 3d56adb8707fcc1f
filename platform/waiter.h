#pragma once
// Waiting in the kernel until the caller's line or the console has input, the
// line hangs up, or the time limit passes. The fake moves the fake clock.
#include <chrono>

namespace platform {

class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void waitForInput(std::chrono::milliseconds limit) = 0;
};

}  // namespace platform
