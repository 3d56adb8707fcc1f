#include "platform/line_signals.h"

#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t arrived = 0;

int holders = 0;  // open lines; the first takes the signals over, the last gives them back
struct sigaction previousHangUp;
struct sigaction previousTerminate;

extern "C" void noteLineSignal(int) { arrived = 1; }

}  // namespace

LineSignals::LineSignals() {
    if (holders++ > 0) return;
    struct sigaction action {};
    action.sa_handler = noteLineSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGHUP, &action, &previousHangUp);
    sigaction(SIGTERM, &action, &previousTerminate);
}

LineSignals::~LineSignals() {
    if (--holders > 0) return;
    sigaction(SIGHUP, &previousHangUp, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool lineSignalArrived() { return arrived != 0; }

}  // namespace platform
