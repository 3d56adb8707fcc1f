#include "platform/fd_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

// What a raw terminal needs besides its termios to be itself again: plain
// colours, the whole screen as scrolling region (saving the cursor around it,
// as setting it homes the cursor) and a visible cursor.
constexpr char normalScreen[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h";

// The raw terminal of this process, for the exit and signal paths. Plain
// data so that a signal handler may read it.
struct RawTerminal {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    int outputFd = -1;
    pid_t owner = 0;  // a forked child that exits must not touch its parent's terminal
    termios original{};
};
RawTerminal rawTerminal;

// Async-signal-safe: write and tcsetattr only.
void putBackOriginalMode() {
    if (!rawTerminal.active || getpid() != rawTerminal.owner) return;
    rawTerminal.active = 0;
    [[maybe_unused]] ssize_t ignored = ::write(rawTerminal.outputFd, normalScreen, sizeof normalScreen - 1);
    tcsetattr(rawTerminal.fd, TCSANOW, &rawTerminal.original);
}

void restoreThenDie(int signal) {
    const int savedErrno = errno;
    putBackOriginalMode();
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
// and that path ends the door through its orderly restore.
constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Checked on every entry to raw mode, as something may have put a signal
// back to its default since.
void guardWaysOut() {
    static const bool atExit = std::atexit(putBackOriginalMode) == 0;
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

bool namesUtf8(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
}

}  // namespace

FdTerminal::FdTerminal(int inputFd, int outputFd, bool utf8)
    : inputFd_(inputFd), outputFd_(outputFd), utf8_(utf8) {}

std::unique_ptr<FdTerminal> FdTerminal::openDevice(const std::string& path) {
    // Not waiting in open for a carrier the console does not have.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto terminal = std::make_unique<FdTerminal>(fd, fd);
    terminal->ownsDescriptor_ = true;
    return terminal;
}

FdTerminal::~FdTerminal() {
    restoreMode();
    if (ownsDescriptor_) ::close(inputFd_);
}

bool FdTerminal::localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return namesUtf8(value);
    }
    return false;
}

void FdTerminal::write(std::string_view bytes) {
    while (!bytes.empty() && !outputGone_) {
        const ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{outputFd_, POLLOUT, 0};
            if (poll(&out, 1, 1000) <= 0) outputGone_ = true;  // stuck for good: drop the display
        } else {
            outputGone_ = true;
        }
    }
}

std::string FdTerminal::readAvailable() {
    std::string bytes;
    while (!inputGone_) {
        pollfd in{inputFd_, POLLIN, 0};
        if (poll(&in, 1, 0) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (!(in.revents & POLLIN)) {
            if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) inputGone_ = true;
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Readable yet nothing to read is the end of input; an error too.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) inputGone_ = true;
            break;
        }
    }
    return bytes;
}

bool FdTerminal::waitForBytes(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!inputGone_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd in{inputFd_, POLLIN, 0};
        const int ready = poll(&in, 1, int(std::max<int64_t>(0, left.count())));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (in.revents & POLLIN);
    }
    return false;
}

void FdTerminal::enterRawMode() {
    if (rawTerminal.active) return;
    termios original{};
    if (tcgetattr(inputFd_, &original) != 0) return;  // not a terminal: nothing to switch
    guardWaysOut();
    termios raw = original;
    cfmakeraw(&raw);
    // Reads never block; the door waits in poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    rawTerminal.fd = inputFd_;
    rawTerminal.outputFd = outputFd_;
    rawTerminal.owner = getpid();
    rawTerminal.original = original;
    rawTerminal.active = 1;
    tcsetattr(inputFd_, TCSANOW, &raw);
}

void FdTerminal::restoreMode() {
    if (rawTerminal.fd == inputFd_) putBackOriginalMode();
}

}  // namespace platform
