/*
 * Reads the system's clocks to the millisecond and sleeps; now() goes through localTimeAt, so both
 * split a moment in the same way.
 */
#include "platform/real_clock.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace platform {

LocalTime RealClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return localTimeAt(int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

LocalTime RealClock::localTimeAt(int64_t msSince1970) {
    // Whole seconds rounded down, also before 1970.
    const int64_t ms = (msSince1970 % 1000 + 1000) % 1000;
    // Taking ms off first makes the division exact: -1500 gives ms 500 and seconds -2, where plain
    // division would give -1.
    const time_t seconds = time_t((msSince1970 - ms) / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     int(ms)};
}

std::chrono::milliseconds RealClock::monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::milliseconds(int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

void RealClock::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    timespec rest{time_t(duration.count() / 1000), long(duration.count() % 1000) * 1'000'000L};
    // nanosleep leaves the unslept time in `rest`, so a retry sleeps just the remainder.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
