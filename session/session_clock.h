#pragma once
// The door's own clock: the time of day read once when the door starts, then
// advanced by the monotonic clock. The door's durations (input time-outs and
// countdowns, inactivity, the port re-open's idle spells, the status
// refresh, the minutes in the door, chat and shell) are differences of its
// readings, so midnight, a change of the clocks or a time step moves none of
// them. Without a clock change it reads as the wall clock does.
#include <cstdint>

#include "platform/clock.h"

namespace vantry {

class SessionClock {
public:
    explicit SessionClock(platform::Clock& clock)
        : startOfDayMs_(millisecondsOfDay(clock.now())), startMonotonicMs_(clock.monotonic().count()) {}

    // Milliseconds since its midnight, counted on from the start.
    int64_t millisecondsOfDay(platform::Clock& clock) const {
        constexpr int64_t dayMs = 86'400'000;
        const int64_t ms = startOfDayMs_ + (clock.monotonic().count() - startMonotonicMs_);
        return (ms % dayMs + dayMs) % dayMs;
    }

private:
    static int64_t millisecondsOfDay(const platform::LocalTime& t) {
        return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    }

    int64_t startOfDayMs_;
    int64_t startMonotonicMs_;
};

}  // namespace vantry
