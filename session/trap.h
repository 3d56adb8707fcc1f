#pragma once
// The error trap. Operations of the trapped groups install one on entry and
// number their steps with at(); a platform::Failure that escapes is claimed
// by the innermost trap it passes, with that group's location, and unwinds to
// the entry, which hands it to reportError.
#include <cstdint>
#include <exception>

#include "platform/failure.h"
#include "session/door.h"

namespace vantry {

// The run-time error codes (platform/error_code.h), as the framework names them.
namespace error = platform::error;

class Trap {
public:
    Trap(Door& door, TrapGroup group)
        : door_(door), group_(group), exceptions_(std::uncaught_exceptions()) {}
    ~Trap() {
        TrapState& t = door_.trap;
        if (std::uncaught_exceptions() > exceptions_ && !t.claimed && !t.ending) {
            t.claimed = true;
            t.group = group_;
            t.claimedLocation = t.location[int(group_)];
        }
    }
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;

    void at(int16_t location) { door_.trap.location[int(group_)] = location; }

private:
    Door& door_;
    TrapGroup group_;
    int exceptions_;
};

// Raises a run-time failure with `code` from inside a trapped operation.
[[noreturn]] inline void fail(int16_t code) { throw platform::Failure{code}; }

// Runs a step whose failure the caller handles itself: true when the step
// returned, false when it failed. A trap the failure passed on its way out
// lets go of it again, so that the next real failure is reported at its own
// location rather than at this one's.
template <typename Step>
bool attempt(Door& door, Step&& step) {
    const TrapState before = door.trap;
    try {
        step();
        return true;
    } catch (const platform::Failure&) {
        door.trap.claimed = before.claimed;
        door.trap.group = before.group;
        door.trap.claimedLocation = before.claimedLocation;
        return false;
    }
}

}  // namespace vantry
