#include "platform/telnet_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace platform {
namespace {

constexpr size_t chunkSize = 64 * 1024;
// What each direction may hold before its source has to wait.
constexpr size_t holdLimit = 256 * 1024;
// Once the program has ended, its last bytes go out unless the caller takes
// nothing for this long.
constexpr int drainPatienceMs = 10'000;

int setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return flags;
}

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Signals are the main thread's business: it notes hang-ups and the end of
// the driver. A write to a vanished caller fails with EPIPE here instead.
void leaveSignalsToTheMainThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace

TelnetRelay::TelnetRelay(int in, int out, TelnetCodec& codec) : in_(in), out_(out), codec_(codec) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_ < 0) {
        close(pair[0]);
        close(pair[1]);
        return;
    }
    relayEnd_ = pair[0];
    programEnd_ = pair[1];
    setNonBlocking(relayEnd_);
    inFlags_ = setNonBlocking(in_);
    outFlags_ = setNonBlocking(out_);
    codec_.use(TelnetCodec::Use::transfer);
    thread_ = std::thread([this] { run(); });
}

TelnetRelay::~TelnetRelay() { finish(); }

bool TelnetRelay::finish() {
    if (thread_.joinable()) {
        // Without the door's copy of the program's end, the relay sees the
        // end of the program's output once the program is gone.
        close(programEnd_);
        programEnd_ = -1;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
        thread_.join();
        codec_.use(TelnetCodec::Use::text);
        fcntl(out_, F_SETFL, outFlags_);
        fcntl(in_, F_SETFL, inFlags_);
    }
    for (int* fd : {&relayEnd_, &programEnd_, &stop_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    return lineOpen_;
}

void TelnetRelay::run() {
    leaveSignalsToTheMainThread();
    relay();
}

void TelnetRelay::relay() {
    bool stopping = false;
    for (;;) {
        // Reading the caller may owe it answers as well as give the program
        // data, so the caller waits while either queue is full.
        const bool lineToProgram =
            lineOpen_ && programOpen_ && toProgram_.size() < holdLimit && toLine_.size() < holdLimit;
        const bool programToLine = programOpen_ && toLine_.size() < holdLimit;
        const bool lineWrite = lineOpen_ && !toLine_.empty();
        const bool programWrite = programOpen_ && !toProgram_.empty();
        if (stopping && !programOpen_ && !lineWrite) return;
        // A side with nothing to wait for is left out, so that its hang-up
        // cannot wake the wait over and over.
        pollfd fds[4] = {
            {lineToProgram ? in_ : -1, POLLIN, 0},
            {lineWrite ? out_ : -1, POLLOUT, 0},
            {programToLine || programWrite ? relayEnd_ : -1,
             short((programToLine ? POLLIN : 0) | (programWrite ? POLLOUT : 0)), 0},
            {stopping ? -1 : stop_, POLLIN, 0},
        };
        const int ready = poll(fds, 4, stopping ? drainPatienceMs : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (fds[3].revents) stopping = true;
        if (fds[0].revents && !readLine()) lineOpen_ = false;
        if ((fds[2].revents & ~POLLOUT) && !readProgram()) programOpen_ = false;
        // What was just read goes on in the same turn, in one write, without
        // a wait to learn that the other side takes it: a transfer's block
        // costs one wake, one read and one write.
        if (lineOpen_ && !toLine_.empty() && !writeOut(out_, toLine_)) lineOpen_ = false;
        if (programOpen_ && !toProgram_.empty() && !writeOut(relayEnd_, toProgram_)) programOpen_ = false;
        if (!lineOpen_) {
            // The caller is gone: the program gets the end of its input and
            // a broken output, and nothing more goes to the line.
            shutdown(relayEnd_, SHUT_RDWR);
            toLine_.clear();
        }
        if (!programOpen_) toProgram_.clear();
    }
}

bool TelnetRelay::readLine() {
    char chunk[chunkSize];
    const ssize_t n = read(in_, chunk, sizeof chunk);
    if (n < 0 && wouldBlock()) return true;
    if (n <= 0) return false;
    codec_.decode(std::string_view(chunk, size_t(n)), toProgram_, toLine_);
    return true;
}

bool TelnetRelay::readProgram() {
    char chunk[chunkSize];
    const ssize_t n = recv(relayEnd_, chunk, sizeof chunk, 0);
    if (n < 0 && wouldBlock()) return true;
    if (n <= 0) return false;
    TelnetCodec::encode(std::string_view(chunk, size_t(n)), toLine_);
    return true;
}

bool TelnetRelay::writeOut(int fd, std::string& pending) {
    const ssize_t n = write(fd, pending.data(), pending.size());
    if (n < 0 && wouldBlock()) return true;
    if (n <= 0) return false;
    pending.erase(0, size_t(n));
    return true;
}

}  // namespace platform
