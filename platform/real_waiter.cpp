#include "platform/real_waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <iterator>

namespace platform {

namespace {

// The door's timed checks follow the wall clock, which can jump (a daylight
// saving change, a time step, a test clock that runs fast). Waking at least
// once a second keeps them within a second of it at a cost that cannot be
// measured.
constexpr std::chrono::milliseconds longestWait{1000};

// Waits until one of the descriptors (-1: none) has input or the limit, or
// at most longestWait, has passed.
void waitForAny(std::initializer_list<int> descriptors, std::chrono::milliseconds limit) {
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : descriptors) {
        if (fd >= 0 && count < std::size(fds)) fds[count++] = {fd, POLLIN, 0};
    }
    const auto ms = std::min(limit, longestWait).count();
    poll(fds, count, ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : int(ms));
}

}  // namespace

void RealWaiter::waitForInput(std::chrono::milliseconds limit) {
    // Bytes the line already holds, or a signal that already ended the
    // session, need no wait at all.
    if (line_.hasBufferedInput() || lineSignalArrived()) return;
    waitForAny({line_.pollDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1}, limit);
}

void RealWaiter::waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) {
    waitForAny({program.messageDescriptor(), program.endDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1},
               limit);
}

}  // namespace platform
