#include "platform/real_waiter.h"

#include <poll.h>

#include <climits>

namespace platform {

void RealWaiter::waitForInput(std::chrono::milliseconds limit) {
    // Bytes the line already holds, or a signal that already ended the
    // session, need no wait at all.
    if (line_.hasBufferedInput() || lineSignalArrived()) return;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {line_.pollDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1}) {
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    const auto ms = limit.count();
    poll(fds, count, ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : int(ms));
}

}  // namespace platform
