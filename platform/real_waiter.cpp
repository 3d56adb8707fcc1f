#include "platform/real_waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// The door's timed checks follow the wall clock, which can jump (a daylight
// saving change, a time step, a test clock that runs fast). Waking at least
// once a second keeps them within a second of it at a cost that cannot be
// measured.
constexpr std::chrono::milliseconds longestWait{1000};

}  // namespace

void RealWaiter::waitForInput(std::chrono::milliseconds limit) {
    // Bytes the line already holds, or a signal that already ended the
    // session, need no wait at all.
    if (line_.hasBufferedInput() || lineSignalArrived()) return;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {line_.pollDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1}) {
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    const auto ms = std::min(limit, longestWait).count();
    poll(fds, count, ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : int(ms));
}

}  // namespace platform
