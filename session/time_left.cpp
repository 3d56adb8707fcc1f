#include "session/time_left.h"

#include <algorithm>
#include <cstdint>

#include "session/door.h"
#include "session/time_of_day.h"

namespace vantry {

namespace {

constexpr int16_t minutesPerDay = 1440;

}  // namespace

void computeTimeLeft(Door& door) {
    Session& s = door.session;
    int16_t minute = sessionMinute(door);
    if (minute < s.startMinute) minute = int16_t(minute + minutesPerDay);
    s.nowMinute = minute;
    s.minutesInDoor = int16_t(s.nowMinute - s.startMinute);
    // The minutes from the BBS logon to the door's start are read on the
    // BBS's own clock, the logon time it wrote, and those since on the
    // door's: a change of the clocks meanwhile charges the caller nothing.
    const int16_t beforeDoor =
        int16_t(((s.startMinute - s.logonMinute) % minutesPerDay + minutesPerDay) % minutesPerDay);
    s.minutesUsed = int16_t(beforeDoor + s.minutesInDoor);
    const int32_t remaining = int32_t(s.minutesLeft) - s.timeDeducted - s.minutesInDoor;
    s.minutesRemaining = int16_t(remaining < 1 ? 0 : std::min<int32_t>(remaining, INT16_MAX));
}

}  // namespace vantry
