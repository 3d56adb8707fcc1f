#include "vantry/input_wait.h"

#include <algorithm>

namespace vantry {

namespace {

// Idle spells during which every pass re-opens the serial port.
struct IdleWindow {
    int32_t first;
    int32_t last;
};
constexpr IdleWindow reopenWindows[] = {{50, 55}, {110, 115}};

constexpr int32_t refreshPeriod = 30;

// Seconds until idle time first reaches a re-open window; 0 inside one;
// -1 when no window lies ahead.
int32_t secondsToReopenWindow(int32_t idle) {
    for (const IdleWindow& w : reopenWindows) {
        if (idle < w.first) return w.first - idle;
        if (idle <= w.last) return 0;
    }
    return -1;
}

}  // namespace

int32_t secondsSince(int32_t earlier, int32_t now) {
    const int32_t d = (now - earlier) % secondsPerDay;
    return d < 0 ? d + secondsPerDay : d;
}

int64_t millisecondsToNextEvent(const InputClock& c) {
    const int32_t idle = secondsSince(c.lastActivity, c.second);
    // Each check fires once its count exceeds the limit, one second after
    // the count equals it.
    int64_t seconds = refreshPeriod - c.second % refreshPeriod;
    auto consider = [&seconds](int64_t candidate) {
        if (candidate > 0) seconds = std::min(seconds, candidate);
    };
    if (c.timeoutSeconds != 0) consider(c.timeoutSeconds + 1 - secondsSince(c.startSecond, c.second));
    consider(int64_t(c.inactivityTimeout) + 1 - idle);
    if (c.remote) {
        const int32_t toWindow = secondsToReopenWindow(idle);
        if (toWindow == 0) return 0;
        consider(toWindow);
    }
    return seconds * 1000 - c.millisecond;
}

}  // namespace vantry
