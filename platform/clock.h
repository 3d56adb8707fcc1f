#pragma once
// The time of day and the date, in local time, and plain sleeping. Tests
// replace it with a fake clock that moves only when told to.
#include <chrono>

namespace platform {

struct LocalTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
    // Nothing else runs while it sleeps.
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace platform
