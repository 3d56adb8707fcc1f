#pragma once
// The system clock in local time, the kernel's monotonic clock, and sleeping
// that a signal does not cut short.
#include "platform/clock.h"

namespace platform {

class RealClock : public Clock {
public:
    LocalTime now() override;
    LocalTime localTimeAt(int64_t msSince1970) override;
    std::chrono::milliseconds monotonic() override;
    void sleep(std::chrono::milliseconds duration) override;
};

}  // namespace platform
