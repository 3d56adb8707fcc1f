#pragma once
// When the input engine may sleep, and for how long: it waits in the kernel
// for input, but wakes on the first second at which one of its timed checks
// could act (its own time-out, keyboard inactivity, the port re-open windows
// of a long idle spell, the 30-second status refresh), so that it sees the
// same seconds a pass-by-pass loop would.
#include <cstdint>

namespace vantry {

inline constexpr int32_t secondsPerDay = 86400;

// Seconds from `earlier` to `now`, both seconds since midnight, counted
// across midnight: 23:59:50 to 00:00:05 is 15 seconds.
int32_t secondsSince(int32_t earlier, int32_t now);

struct InputClock {
    int32_t second = 0;             // seconds since midnight now
    int32_t millisecond = 0;        // into that second
    int32_t startSecond = 0;        // when the wait began
    int64_t timeoutSeconds = 0;     // absolute value; 0 = no time-out
    int32_t lastActivity = 0;       // seconds since midnight of the last key
    int32_t inactivityTimeout = 0;  // allowed silence in seconds
    bool remote = false;            // the port re-open windows apply
};

// Milliseconds until the next second boundary at which a timed check can
// change its outcome; 0 when a check must run again at once (inside a port
// re-open window, each pass re-opens the port).
int64_t millisecondsToNextEvent(const InputClock& clock);

}  // namespace vantry
