/*
 * Sorts the caller's bytes into keys and cursor-position reports, which are counted and swallowed.
 * readCallerKey and dropIgnoredCallerKeys feed take one byte at a time; a possible report start
 * stays in held_ until it completes, breaks or goes stale. Both use up queued keys before reading
 * the line, so keys keep their order.
 */
#include "session/cursor_reports.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "session/door.h"

namespace vantry {
namespace {

constexpr uint8_t escape = 27;
// Rows and columns of any terminal fit in this many digits.
constexpr size_t mostDigits = 5;

enum class Shape { partial, whole, broken };

// ESC [ digits ; digits R, or a beginning of it.
Shape shapeOf(std::string_view held) {
    // Index 0 is the ESC that take stored, so checking starts after it.
    size_t at = 1;
    if (at == held.size()) return Shape::partial;
    if (held[at++] != '[') return Shape::broken;
    for (const char separator : {';', 'R'}) {
        const size_t first = at;
        while (at < held.size() && std::isdigit(uint8_t(held[at])) && at - first < mostDigits) ++at;
        if (at == held.size()) return Shape::partial;
        // ESC [ ; fails for want of a digit, and a sixth digit fails as the wrong separator.
        if (at == first || held[at++] != separator) return Shape::broken;
    }
    return at == held.size() ? Shape::whole : Shape::broken;
}

}  // namespace

void CursorReports::take(uint8_t byte, int64_t nowMs) {
    if (held_.empty()) {
        if (byte == escape) {
            held_.assign(1, char(byte));
            heldSince_ = nowMs;
        } else {
            keys_.push_back(byte);
        }
        return;
    }
    held_ += char(byte);
    switch (shapeOf(held_)) {
        case Shape::partial:
            return;
        case Shape::whole:
            ++reports_;
            held_.clear();
            return;
        case Shape::broken:
            // The byte that broke it may begin a report of its own.
            held_.pop_back();
            // The held bytes must be queued first: that empties held_, so the nested take starts
            // afresh and recurses no further. ESC ESC [ 1 ; 1 R gives one ESC key and one report.
            releaseHeld();
            take(byte, nowMs);
            return;
    }
}

uint8_t CursorReports::nextKey() {
    const uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void CursorReports::releaseStale(int64_t nowMs) {
    // With nothing held releaseDueAt gives -1, which any later time would pass, hence the test for
    // empty.
    if (!held_.empty() && nowMs >= releaseDueAt()) releaseHeld();
}

void CursorReports::releaseHeld() {
    for (const char c : held_) keys_.push_back(uint8_t(c));
    held_.clear();
}

void CursorReports::forget() {
    held_.clear();
    keys_.clear();
}

int64_t callerClockMs(Door& door) { return door.os.clock.monotonic().count(); }

uint8_t readCallerKey(Door& door) {
    CursorReports& reports = door.cursorReports;
    platform::Line& line = door.os.line;
    const int64_t now = callerClockMs(door);
    while (!reports.keyReady() && line.inputWaiting()) reports.take(line.readByte(), now);
    // Waiting bytes are taken first, so a report whose end has already arrived is completed even
    // past the hold limit.
    if (!reports.keyReady()) reports.releaseStale(now);
    return reports.keyReady() ? reports.nextKey() : 0;
}

void dropIgnoredCallerKeys(Door& door, const std::bitset<256>& ignored) {
    CursorReports& reports = door.cursorReports;
    platform::Line& line = door.os.line;
    const int64_t now = callerClockMs(door);
    for (;;) {
        while (reports.keyReady() && ignored[reports.peekKey()]) reports.nextKey();
        if (reports.keyReady() || !line.hasBufferedInput()) return;
        reports.take(line.readByte(), now);
    }
}

bool callerKeyWaiting(Door& door) { return door.cursorReports.keyReady() || door.os.line.inputWaiting(); }

int64_t millisecondsUntilHeldKeys(Door& door) {
    const int64_t due = door.cursorReports.releaseDueAt();
    // An overdue start gives 0, since -1 means nothing is held.
    return due < 0 ? -1 : std::max<int64_t>(0, due - callerClockMs(door));
}

void purgeCallerInput(Door& door) {
    door.os.line.purgeInput();
    door.cursorReports.forget();
}

}  // namespace vantry
