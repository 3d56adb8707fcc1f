#include "platform/real_waiter.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "platform/line_signals.h"

namespace platform {

RealWaiter::RealWaiter(FdLine& line, Terminal* terminal) : line_(line), terminal_(terminal) {
    clockChange_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    armClockChangeTimer();
}

RealWaiter::~RealWaiter() {
    if (clockChange_ >= 0) close(clockChange_);
}

// A timer on the wall clock that never expires: the kernel cancels it when
// the clock is set (a time step, the sysop setting the date), which is the
// one moment the shown time of day needs the door awake. Without it the door
// still sees the change at its next timed check.
void RealWaiter::armClockChangeTimer() {
    if (clockChange_ < 0) return;
    itimerspec never{};
    never.it_value.tv_sec = 7'258'118'400;  // the year 2200
    if (timerfd_settime(clockChange_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) != 0) {
        close(clockChange_);
        clockChange_ = -1;
    }
}

namespace {

// The BBS's hang-up and termination signals stay blocked from the look at
// whether one arrived until the wait itself lets them in, so that one coming
// in between cannot leave the door asleep until its next timed check.
int pollLettingLineSignalsIn(pollfd* fds, nfds_t count, std::chrono::milliseconds limit) {
    sigset_t lineSignals;
    sigset_t previous;
    sigemptyset(&lineSignals);
    sigaddset(&lineSignals, SIGHUP);
    sigaddset(&lineSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &lineSignals, &previous);
    int ready = 0;
    if (!lineSignalArrived()) {
        const auto ms = std::max<int64_t>(limit.count(), 0);
        const timespec timeout{time_t(ms / 1000), long(ms % 1000) * 1'000'000L};
        ready = ppoll(fds, count, &timeout, &previous);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

}  // namespace

void RealWaiter::waitForInput(std::chrono::milliseconds limit) {
    // Bytes the line already holds need no wait at all.
    if (line_.hasBufferedInput()) return;
    waitForAny({line_.pollDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1}, limit);
}

void RealWaiter::waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) {
    waitForAny({program.messageDescriptor(), program.endDescriptor(), terminal_ ? terminal_->pollDescriptor() : -1},
               limit);
}

bool RealWaiter::waitForConsole(std::chrono::milliseconds limit) {
    const int console = terminal_ ? terminal_->pollDescriptor() : -1;
    if (terminal_ && console < 0) return false;
    waitForAny({console}, limit);
    return true;
}

void RealWaiter::waitForAny(std::initializer_list<int> descriptors, std::chrono::milliseconds limit) {
    pollfd fds[4];
    nfds_t count = 0;
    for (int fd : descriptors) {
        if (fd >= 0 && count + 1 < std::size(fds)) fds[count++] = {fd, POLLIN, 0};
    }
    if (clockChange_ >= 0) fds[count++] = {clockChange_, POLLIN, 0};
    // The caller's time-outs are measured on the monotonic clock, so the
    // wait can last until the next timed check is due.
    if (pollLettingLineSignalsIn(fds, count, limit) <= 0) return;
    const pollfd& timer = fds[count - 1];
    if (clockChange_ >= 0 && timer.fd == clockChange_ && timer.revents != 0) {
        uint64_t expirations = 0;
        if (read(clockChange_, &expirations, sizeof expirations) < 0 && errno == ECANCELED) armClockChangeTimer();
    }
}

}  // namespace platform
