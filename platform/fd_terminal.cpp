#include "platform/fd_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/mode_restore.h"

namespace platform {

namespace {

// What a raw terminal needs besides its termios to be itself again: plain
// colours, the whole screen as scrolling region, the status rows 24 and 25
// blank (saving the cursor around both, as setting the region homes it) and
// a visible cursor.
constexpr char normalScreen[] = "\x1b[0m\x1b" "7\x1b[r\x1b[24;1H\x1b[2K\x1b[25;1H\x1b[2K\x1b" "8\x1b[?25h";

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
    if (terminalWithKeptMode(TerminalRole::console) >= 0) return;
    termios original{};
    if (tcgetattr(inputFd_, &original) != 0) return;  // not a terminal: nothing to switch
    termios raw = original;
    cfmakeraw(&raw);
    // Reads never block; the door waits in poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    keepOriginalMode(TerminalRole::console, inputFd_, original, outputFd_, normalScreen);
    tcsetattr(inputFd_, TCSANOW, &raw);
}

void FdTerminal::restoreMode() {
    if (terminalWithKeptMode(TerminalRole::console) == inputFd_) putBackOriginalMode(TerminalRole::console);
}

}  // namespace platform
