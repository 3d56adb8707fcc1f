#pragma once
// A clock that moves only when told to (or when something sleeps or waits on
// it), so time-outs, midnight and refreshes run instantly in tests.
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace platform {

class FakeClock : public Clock {
public:
    // Starts at the given local date and time.
    explicit FakeClock(LocalTime start = {2026, 12, 20, 10, 0, 0, 0}) { set(start); }

    void set(LocalTime t) {
        using namespace std::chrono;
        const auto day = sys_days{year{t.year} / t.month / t.day};
        ms_ = duration_cast<std::chrono::milliseconds>(day.time_since_epoch()).count() +
              ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond;
    }
    void advance(std::chrono::milliseconds d) { ms_ += d.count(); }
    int64_t milliseconds() const { return ms_; }
    void setMilliseconds(int64_t ms) { ms_ = ms; }

    LocalTime now() override {
        using namespace std::chrono;
        const int64_t dayMs = 86'400'000;
        int64_t days = ms_ / dayMs;
        int64_t rest = ms_ % dayMs;
        if (rest < 0) {
            rest += dayMs;
            --days;
        }
        const year_month_day ymd{sys_days{std::chrono::days{days}}};
        LocalTime t;
        t.year = int(ymd.year());
        t.month = int(unsigned(ymd.month()));
        t.day = int(unsigned(ymd.day()));
        t.hour = int(rest / 3'600'000);
        t.minute = int(rest / 60'000 % 60);
        t.second = int(rest / 1000 % 60);
        t.millisecond = int(rest % 1000);
        return t;
    }
    std::chrono::milliseconds monotonic() override { return std::chrono::milliseconds(ms_); }
    void sleep(std::chrono::milliseconds d) override {
        slept += d;
        advance(d);
    }

    std::chrono::milliseconds slept{0};  // all sleeping so far

private:
    int64_t ms_ = 0;
};

}  // namespace platform
