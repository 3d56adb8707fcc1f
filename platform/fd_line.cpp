#include "platform/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <utility>

#include "platform/descriptor_facts.h"
#include "platform/failure.h"
#include "platform/real_environment.h"

namespace platform {
namespace {

constexpr int16_t fossilAnswered = 6484;
constexpr short hangUpEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;
// While flow control holds the output back, the carrier is looked at again
// this often (a DCD drop does not wake a wait for writability).
constexpr int writeWaitMs = 1000;
// Purging stops after this much, so a caller that never stops sending cannot
// hold the door in the purge.
constexpr size_t purgeLimit = 1 << 20;
// Any telnet client answers a request for BINARY within a round trip. One
// that holds BINARY on already may say nothing (as RFC 854 lets it), so the
// answers are waited for only this long before a transfer.
constexpr std::chrono::milliseconds binaryAnswerWait{3000};

// A terminal, socket or pipe, open for the direction the line needs it.
bool usableStream(int fd, int accessNeeded) {
    using Kind = DescriptorFacts::Kind;
    const Kind kind = descriptorFacts(fd).kind;
    const bool stream = kind == Kind::terminal || kind == Kind::socket || kind == Kind::pipe;
    const int flags = fcntl(fd, F_GETFL);
    if (!stream || flags < 0) return false;
    const int mode = flags & O_ACCMODE;
    return mode == O_RDWR || mode == accessNeeded;
}

bool isSocket(int fd) { return descriptorFacts(fd).kind == DescriptorFacts::Kind::socket; }

// Which connection a descriptor is, whatever its number.
std::pair<dev_t, ino_t> connectionOf(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

bool sameTerminal(int a, int b) {
    struct stat first {}, second {};
    return isatty(a) && isatty(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

bool hasModemLines(int fd) {
    int bits = 0;
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

// A write to a pipe whose reader is gone must fail with EPIPE rather than
// kill the process, without changing what children inherit for SIGPIPE.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t n = write(fd, data, size);
    const int writeError = errno;
    if (n < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return n;
}

// A write that takes what fits now, also on a descriptor the BBS handed
// over in blocking mode: a blocking write could wait for ever on a caller
// that stopped reading.
ssize_t writeWithoutWaiting(int fd, const char* data, size_t size) {
    const int flags = fcntl(fd, F_GETFL);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = writeWithoutSigpipe(fd, data, size);
    const int writeError = errno;
    if (blocking) fcntl(fd, F_SETFL, flags);
    errno = writeError;
    return n;
}

}  // namespace

FdLine::~FdLine() { closePort(); }

std::optional<int16_t> FdLine::openPort(const PortRequest& request) {
    if (request.port == 0) return std::nullopt;
    closePort();
    std::optional<int16_t> fossilStatus;
    if (request.driver == PortDriver::fossil) {
        fossilStatus = openHandedOver();
    } else if (request.driver == PortDriver::inherited) {
        openInherited(request.descriptor);
    } else {
        openDirect(request.port, request.speed, request.flowControl);
    }
    if (!isOpen()) return fossilStatus;
    // Telnet lives on network connections; a terminal or pipe in between
    // means the BBS speaks it itself. The same connection opened again (the
    // idle re-open) keeps what was agreed on it, BINARY above all: the
    // caller has no reason to answer a request for it a second time.
    if (usesTelnet() && isSocket(in_)) {
        if (keptTelnet_ && keptTelnet_->connection == connectionOf(in_)) {
            telnet_.emplace(keptTelnet_->codec);
        } else {
            telnet_.emplace();
        }
    }
    keptTelnet_.reset();
    modemLines_ = hasModemLines(in_);
    outIsSocket_ = isSocket(out_);
    hungUp_ = false;
    return fossilStatus;
}

void FdLine::openDirect(int16_t port, int32_t speed, int16_t flowControl) {
    device_.emplace(serialDevicePath(RealEnvironment(), port), speed, flowControl);
    in_ = out_ = device_->descriptor();
}

int16_t FdLine::openHandedOver() {
    if (!usableStream(STDIN_FILENO, O_RDONLY) || !usableStream(STDOUT_FILENO, O_WRONLY)) return 0;
    in_ = STDIN_FILENO;
    out_ = STDOUT_FILENO;
    keepHandedFlags();
    holdTerminal();
    return fossilAnswered;
}

void FdLine::openInherited(int descriptor) {
    const std::string named = "descriptor " + std::to_string(descriptor);
    if (descriptor < 0 || fcntl(descriptor, F_GETFD) < 0) {
        throw Failure{error::deviceUnavailable, named, systemReason(EBADF)};
    }
    if (!usableStream(descriptor, O_RDWR)) {
        throw Failure{error::deviceUnavailable, named, "not open for reading and writing"};
    }
    // A pipe or FIFO is no caller's connection, and the door's own standard
    // streams or console terminal would put the caller's bytes on the
    // sysop's screen.
    if (!isatty(descriptor) && !isSocket(descriptor)) {
        throw Failure{error::deviceUnavailable, named, "neither a terminal nor a socket"};
    }
    if (isConsoleDescriptor(descriptor)) throw Failure{error::deviceUnavailable, named, "the door's own console"};
    in_ = out_ = descriptor;
    keepHandedFlags();
    holdTerminal();
}

bool FdLine::isConsoleDescriptor(int descriptor) const {
    if (descriptor <= STDERR_FILENO || descriptor == console_) return true;
    for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, console_}) {
        if (own >= 0 && sameTerminal(descriptor, own)) return true;
    }
    return false;
}

// A terminal handed over is the door's raw line until the port is closed.
void FdLine::holdTerminal() {
    if (isatty(in_)) {
        terminal_.emplace(in_);
    } else if (isatty(out_)) {
        terminal_.emplace(out_);
    }
}

void FdLine::keepHandedFlags() {
    handedFlags_[0] = fcntl(in_, F_GETFL);
    handedFlags_[1] = fcntl(out_, F_GETFL);
}

// Standard input and output as the BBS gave them, or blocking for a child
// that expects them so.
void FdLine::setHandedFlags(bool forChild) {
    const int fds[2] = {in_, out_};
    for (int i = 0; i < 2; ++i) fcntl(fds[i], F_SETFL, forChild ? handedFlags_[i] & ~O_NONBLOCK : handedFlags_[i]);
}

void FdLine::closePort() {
    if (!isOpen()) return;
    relay_.reset();
    if (telnet_) keptTelnet_ = KeptTelnet{connectionOf(in_), *telnet_};
    telnet_.reset();
    discardBuffer();
    if (device_) {
        device_.reset();
    } else {
        terminal_.reset();
        setHandedFlags(false);
    }
    in_ = out_ = -1;
}

void FdLine::discardBuffer() {
    buffer_.clear();
    head_ = 0;
}

void FdLine::takeArrived() {
    if (hasBufferedInput()) return;
    discardBuffer();
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | hangUpEvents))) return;
    char chunk[4096];
    const ssize_t n = read(in_, chunk, sizeof chunk);
    if (n > 0) {
        receive(chunk, size_t(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        hungUp_ = true;
    }
}

void FdLine::receive(const char* bytes, size_t size) {
    if (!telnet_) {
        buffer_.assign(bytes, size);
        return;
    }
    std::string replies;
    telnet_->decode(std::string_view(bytes, size), buffer_, replies);
    if (!replies.empty()) sendRaw(replies);
}

bool FdLine::farSideGone() {
    if (hungUp_) return true;
    pollfd fds[2] = {{in_, POLLRDHUP, 0}, {out_, 0, 0}};
    const nfds_t count = in_ == out_ ? 1 : 2;
    if (poll(fds, count, 0) > 0) {
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents & hangUpEvents) hungUp_ = true;
        }
    }
    return hungUp_;
}

bool FdLine::noCarrier() {
    if (!isOpen()) return false;
    if (lineSignalArrived() || farSideGone()) return true;
    if (!modemLines_) return false;
    int bits = 0;
    return ioctl(in_, TIOCMGET, &bits) != 0 || !(bits & TIOCM_CAR);
}

bool FdLine::carrierEventRaised() const { return Line::carrierEventRaised() || lineSignalArrived(); }

void FdLine::purgeInput() {
    if (!isOpen()) return;
    discardBuffer();
    // Read and dropped, not flushed in the kernel: a flush also throws away
    // bytes the terminal driver has not looked at yet, and an XOFF among
    // them would be lost with the output running on. Read, an XOFF is taken
    // as flow control and never reaches the door.
    for (size_t dropped = 0; dropped < purgeLimit;) {
        takeArrived();
        if (!hasBufferedInput()) break;
        dropped += buffer_.size();
        discardBuffer();
    }
}

bool FdLine::inputWaiting() {
    if (!isOpen()) return false;
    takeArrived();
    if (noCarrier()) {
        raiseCarrierEvent();
        return false;
    }
    return hasBufferedInput();
}

uint8_t FdLine::readByte() {
    if (!isOpen()) return 0;
    takeArrived();
    if (!hasBufferedInput()) return 0;
    return uint8_t(buffer_[head_++]);
}

void FdLine::setDtr(bool on) {
    if (!isOpen() || !modemLines_) return;
    int dtr = TIOCM_DTR;
    ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &dtr);
}

void FdLine::sendText(std::string_view text) {
    if (!isOpen()) return;
    std::string escaped;
    if (telnet_) {
        TelnetCodec::encode(text, escaped);
        text = escaped;
    }
    if (!sendRaw(text)) raiseCarrierEvent();
}

// False when the carrier is lost before every byte went, or the door will
// wait no longer for a caller that takes nothing.
bool FdLine::sendRaw(std::string_view rest) {
    bool held = false;
    do {
        const size_t before = rest.size();
        if (noCarrier() || !writeSome(rest)) return false;
        if (rest.size() < before) {
            held = false;
        } else if (!patientWithHeldOutput(!held)) {
            hungUp_ = true;
            return false;
        } else {
            held = true;
        }
    } while (!rest.empty());
    return true;
}

// Writes what the line takes now, or waits until it may take more. False
// when the line is broken.
bool FdLine::writeSome(std::string_view& rest) {
    if (rest.empty()) return true;
    const ssize_t n = outIsSocket_ ? send(out_, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                                   : writeWithoutWaiting(out_, rest.data(), rest.size());
    if (n > 0) {
        rest.remove_prefix(size_t(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        waitUntilWritable();
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    hungUp_ = true;
    return false;
}

void FdLine::waitUntilWritable() {
    pollfd p{out_, POLLOUT, 0};
    poll(&p, 1, writeWaitMs);
}

int FdLine::beginChildUse() {
    if (!isOpen()) {
        noLine_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        return noLine_;
    }
    discardBuffer();
    if (telnet_) return startRelay();
    if (device_) {
        device_->makeBlocking();
        return in_;
    }
    setHandedFlags(true);
    // On standard input and output the child finds the line already.
    return in_ == STDIN_FILENO ? -1 : in_;
}

int FdLine::startRelay() {
    askForBinary();
    relay_.emplace(in_, out_, *telnet_);
    if (relay_->programEnd() >= 0) return relay_->programEnd();
    // Without a relay the driver gets nothing rather than a line it would
    // corrupt.
    relay_.reset();
    noLine_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return noLine_;
}

void FdLine::askForBinary() {
    std::string request;
    telnet_->requestBinary(request);
    if (request.empty() || !sendRaw(request)) return;
    const auto deadline = std::chrono::steady_clock::now() + binaryAnswerWait;
    while (telnet_->awaitingBinaryAnswer() && !hungUp_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{in_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return;
        // What the caller typed meanwhile is dropped, as before any transfer.
        takeArrived();
        discardBuffer();
    }
}

void FdLine::endChildUse() {
    if (noLine_ >= 0) {
        ::close(noLine_);
        noLine_ = -1;
    }
    if (relay_) {
        if (!relay_->finish()) hungUp_ = true;
        relay_.reset();
    }
    if (!isOpen()) return;
    if (device_) {
        device_->reapplyOwnSettings();
    } else {
        if (terminal_) terminal_->reapplyOwnSettings();
        setHandedFlags(false);
    }
    purgeInput();
    // The carrier may have gone while the child held the line (the far side
    // hung up mid-transfer); the kit reports it now, as it would have at once.
    if (noCarrier()) raiseCarrierEvent();
}

}  // namespace platform
