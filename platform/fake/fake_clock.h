#pragma once
// A clock that moves only when told to (or when something sleeps or waits on
// it), so time-outs, midnight and refreshes run instantly in tests. Its
// monotonic count and its time of day move together, except where a test
// changes the time of day alone, as a change of the clocks or a time step
// does.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace platform {

class FakeClock : public Clock {
public:
    // Starts at the given local date and time.
    explicit FakeClock(LocalTime start = {2026, 12, 20, 10, 0, 0, 0}) { set(start); }

    // Moves to the given time of day as if that much time had passed.
    void set(LocalTime t) {
        using namespace std::chrono;
        const auto day = sys_days{year{t.year} / t.month / t.day};
        const int64_t wall = duration_cast<std::chrono::milliseconds>(day.time_since_epoch()).count() +
                             ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond;
        ms_ = wall - timeOfDayOffset();
    }
    void advance(std::chrono::milliseconds d) { ms_ += d.count(); }
    // The monotonic count, on which the fake line and terminal schedule what
    // they deliver.
    int64_t milliseconds() const { return ms_; }
    void setMilliseconds(int64_t ms) { ms_ = ms; }

    // Changes the time of day alone, now or once the monotonic count has run
    // afterMs further; a negative step sets the clock back.
    void stepTimeOfDay(std::chrono::milliseconds step, int64_t afterMs = 0) {
        steps_.push_back({ms_ + afterMs, step.count()});
    }
    // When the next change of the time of day still to come is due; -1 when
    // none is.
    int64_t nextTimeOfDayStepAt() const {
        int64_t next = -1;
        for (const Step& s : steps_) {
            if (s.at > ms_ && (next < 0 || s.at < next)) next = s.at;
        }
        return next;
    }

    LocalTime now() override { return localTimeAt(ms_ + timeOfDayOffset()); }
    // Its time of day has no zone: a moment since 1970 is that local time.
    LocalTime localTimeAt(int64_t msSince1970) override {
        using namespace std::chrono;
        const int64_t dayMs = 86'400'000;
        int64_t days = msSince1970 / dayMs;
        int64_t rest = msSince1970 % dayMs;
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
    struct Step {
        int64_t at;  // monotonic count from which it applies
        int64_t ms;
    };
    int64_t timeOfDayOffset() const {
        int64_t offset = 0;
        for (const Step& s : steps_) {
            if (s.at <= ms_) offset += s.ms;
        }
        return offset;
    }

    int64_t ms_ = 0;
    std::vector<Step> steps_;
};

}  // namespace platform
