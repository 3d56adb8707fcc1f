#include "platform/mode_restore.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Plain data, so that a signal handler may read it.
struct KeptMode {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    int outputFd = -1;
    const char* farewell = nullptr;
    size_t farewellLength = 0;
    pid_t owner = 0;  // a forked child that exits must not touch its parent's terminals
    termios original{};
};
constexpr int roles = 2;
KeptMode kept[roles];

// Async-signal-safe: write and tcsetattr only.
void putBack(KeptMode& mode) {
    if (!mode.active || getpid() != mode.owner) return;
    mode.active = 0;
    if (mode.farewell) {
        [[maybe_unused]] ssize_t ignored = ::write(mode.outputFd, mode.farewell, mode.farewellLength);
    }
    tcsetattr(mode.fd, TCSANOW, &mode.original);
}

void putBackAll() {
    for (KeptMode& mode : kept) putBack(mode);
}

void restoreThenDie(int signal) {
    const int savedErrno = errno;
    putBackAll();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs, so it strikes as the handler returns,
    // now with its default action.
    raise(signal);
    errno = savedErrno;
}

// Signals whose default action ends the process. Only those still at their
// default are taken: a signal that someone else handles (the caller's line
// treats hang-up and termination as a lost carrier) or ignores stays theirs,
// and that path ends the door through its orderly put-back.
constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Checked whenever a mode is kept, as something may have put a signal back
// to its default since.
void guardWaysOut() {
    static const bool atExit = std::atexit(putBackAll) == 0;
    (void)atExit;
    for (int signal : endingSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction action {};
        action.sa_handler = restoreThenDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void keepOriginalMode(TerminalRole role, int fd, const termios& original, int outputFd, const char* farewell) {
    guardWaysOut();
    KeptMode& mode = kept[int(role)];
    mode.active = 0;
    mode.fd = fd;
    mode.outputFd = outputFd;
    mode.farewell = farewell;
    mode.farewellLength = farewell ? std::strlen(farewell) : 0;
    mode.owner = getpid();
    mode.original = original;
    mode.active = 1;
}

void putBackOriginalMode(TerminalRole role) { putBack(kept[int(role)]); }

int terminalWithKeptMode(TerminalRole role) {
    const KeptMode& mode = kept[int(role)];
    return mode.active && mode.owner == getpid() ? mode.fd : -1;
}

}  // namespace platform
