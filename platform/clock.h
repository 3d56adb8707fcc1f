#pragma once
// The time of day and the date, in local time, a monotonic count for
// measuring durations, and plain sleeping. Tests replace it with a fake clock
// that moves only when told to.
#include <chrono>
#include <cstdint>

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
    // The wall clock: it jumps when the clocks change or the time is set.
    virtual LocalTime now() = 0;
    // The local time of a moment given in milliseconds since 1970 (UTC), as
    // the protocol driver's log tells when each file went.
    virtual LocalTime localTimeAt(int64_t msSince1970) = 0;
    // Time since an arbitrary start that only runs forward, whatever happens
    // to the wall clock.
    virtual std::chrono::milliseconds monotonic() = 0;
    // Nothing else runs while it sleeps.
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace platform
