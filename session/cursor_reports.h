#pragma once
// The caller's bytes as the framework takes them. A cursor-position report
// (ESC [ row ; column R) is the caller's terminal answering the request that
// terminal detection sends; it is never a key. A report that comes late (a
// long telnet hop, a satellite link), during a countdown or at a menu, whole
// or split over several reads, is taken out here. Everything else passes in
// the order it came: a lone ESC, or ESC followed by bytes that do not make a
// report, is handed on as it came.
//
// The start of a report is held back until it is whole, cannot be one any
// more, or has waited holdLimitMs for the rest; then it goes on as keys.
#include <bitset>
#include <cstdint>
#include <deque>
#include <string>

namespace vantry {

struct Door;

class CursorReports {
public:
    static constexpr int64_t holdLimitMs = 1000;

    // One received byte, at `nowMs` on the door's clock.
    void take(uint8_t byte, int64_t nowMs);
    bool keyReady() const { return !keys_.empty(); }
    uint8_t peekKey() const { return keys_.front(); }
    uint8_t nextKey();
    // A held start that has waited long enough goes on as keys.
    void releaseStale(int64_t nowMs);
    // When a held start is due to go on as keys; -1 when nothing is held.
    int64_t releaseDueAt() const { return held_.empty() ? -1 : heldSince_ + holdLimitMs; }
    // Whole reports taken out so far.
    int reportsSeen() const { return reports_; }
    void dropKeys() { keys_.clear(); }
    void forget();

private:
    void releaseHeld();

    std::string held_;
    int64_t heldSince_ = 0;
    std::deque<uint8_t> keys_;
    int reports_ = 0;
};

// The next byte the caller sent that is no part of a cursor report; 0 when
// none waits. Reads the line only as far as a report's end needs.
uint8_t readCallerKey(Door& door);
// Drops the caller's next keys for as long as `ignored` holds them and they
// are at hand without asking the kernel: a flood of bytes that mean nothing
// costs what reading it costs, and the first key that means something stays
// next in line. Cursor reports are still taken out on the way.
void dropIgnoredCallerKeys(Door& door, const std::bitset<256>& ignored);
// True when readCallerKey has a byte now or the line has bytes waiting.
bool callerKeyWaiting(Door& door);
// Milliseconds until a held start of a report goes on as keys; -1 when
// nothing is held.
int64_t millisecondsUntilHeldKeys(Door& door);
// Every received byte not read yet discarded, the held ones too.
void purgeCallerInput(Door& door);
// The monotonic clock in milliseconds, for the hold.
int64_t callerClockMs(Door& door);

}  // namespace vantry
