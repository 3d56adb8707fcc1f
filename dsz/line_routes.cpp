#include "dsz/line_routes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>

#include "dsz/lrzsz.h"
#include "dsz/progress.h"
#include "dsz_common/receive_store.h"

namespace dsz {

namespace {

using Clock = std::chrono::steady_clock;

// After rz's ZFIN the sender answers "OO" at once; a line's round trip for
// those few bytes plus a margin, and rz is not waited for any longer. A
// sender on a pseudo-terminal often loses its "OO" (its exit flushes the
// terminal before the bytes have left), and rz would wait 10 seconds for
// it, three times.
Clock::duration answerGrace() {
    constexpr int roundTripBytes = 24;
    const long bps = lineRate();
    const auto onTheLine = bps > 0 ? std::chrono::milliseconds(roundTripBytes * 10 * 1000 / bps)
                                   : std::chrono::milliseconds(0);
    return std::chrono::milliseconds(50) + onTheLine;
}

int pollFor(pollfd* fds, nfds_t count, int timeoutMs) {
    for (;;) {
        const int ready = poll(fds, count, timeoutMs);
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

ssize_t readSome(int fd, char* into, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
};

// The mode rz gives its line for a transfer: raw eight-bit bytes, nothing
// taken for a signal or an edit; rz itself now reads a pipe.
termios receiverMode(termios mode) {
    mode.c_iflag = IGNBRK;
    mode.c_oflag = 0;
    mode.c_cflag = (mode.c_cflag & ~(PARENB | CSIZE)) | CS8;
    mode.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The mode sz gives its line for a transfer: raw eight-bit bytes, output
// held back by the receiver's XOFF.
termios senderMode(termios mode) {
    mode.c_iflag = BRKINT | IXON;
    mode.c_oflag = 0;
    mode.c_cflag = (mode.c_cflag & ~(PARENB | CSIZE)) | CS8;
    mode.c_lflag = 0;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 1;
    return mode;
}

}  // namespace

int runReceiver(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& folder,
                ReceiveRelay& relay, BatchEnd& end) {
    termios lineMode{};
    const bool terminal = tcgetattr(STDIN_FILENO, &lineMode) == 0;
    if (terminal) {
        const termios transfer = receiverMode(lineMode);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &transfer);
    }
    Pipe input, output;
    pid_t rz = -1;
    if (input.open() && output.open()) {
        rz = startLrzsz(files, argv, folder, input.read, output.write);
        close(input.read);
        close(output.write);
    }
    bool lineGone = false;
    bool cutShort = false;
    bool stopping = false;
    std::optional<Clock::time_point> giveUp;
    std::string toRz, toLine;
    std::vector<char> bytes(65536);
    while (rz >= 0) {
        std::optional<Clock::time_point> due = relay.waitsUntil();
        if (giveUp && (!due || *giveUp < *due)) due = giveUp;
        int timeoutMs = -1;
        if (due) timeoutMs = int(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count()));
        pollfd fds[2] = {{output.read, POLLIN, 0}, {lineGone ? -1 : STDIN_FILENO, POLLIN, 0}};
        const int ready = pollFor(fds, 2, timeoutMs);
        const Clock::time_point now = Clock::now();
        if (relay.waitsUntil() && now >= *relay.waitsUntil()) relay.waitedOut(toRz);
        if (ready == 0 && giveUp && now >= *giveUp) {
            // Killed outright: rz's own way out would cancel the transfer
            // and flush the line under the header just passed on.
            kill(rz, SIGKILL);
            cutShort = true;
            break;
        }
        if (fds[1].revents != 0) {
            const ssize_t got = readSome(STDIN_FILENO, bytes.data(), bytes.size());
            if (got > 0) {
                relay.fromLine(std::string_view(bytes.data(), size_t(got)), toRz, toLine, now);
            } else {
                // The line has gone: rz meets the end of its input.
                lineGone = true;
                stopping = true;
            }
        }
        if (fds[0].revents != 0) {
            const ssize_t got = readSome(output.read, bytes.data(), bytes.size());
            if (got <= 0) break;
            relay.fromRz(std::string_view(bytes.data(), size_t(got)), toLine);
        }
        if (!lineGone && !toLine.empty()) writeAll(STDOUT_FILENO, toLine.data(), toLine.size());
        toLine.clear();
        if (input.write >= 0 && !toRz.empty() && !writeAll(input.write, toRz.data(), toRz.size())) stopping = true;
        toRz.clear();
        if (relay.cancelled() && !stopping) {
            kill(rz, SIGKILL);  // see WhenToldToEnd
            stopping = true;
        }
        if (stopping && input.write >= 0) {
            close(input.write);
            input.write = -1;
        }
        if (relay.batchEnded() && !giveUp) giveUp = now + answerGrace();
    }
    if (input.write >= 0) close(input.write);
    if (output.read >= 0) close(output.read);
    int status = waitForLrzsz(rz);
    if (terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &lineMode);
    if (cutShort) status = 0;
    if (status == 0) {
        end = BatchEnd::whole;
    } else if (lineGone || lineHungUp()) {
        end = BatchEnd::carrier;
    } else {
        end = endWasRequested() ? BatchEnd::stopped : BatchEnd::error;
    }
    return status;
}

namespace {

// How often the sender's progress is looked at: what the status rows need.
constexpr auto lookInterval = std::chrono::milliseconds(250);

int msUntil(Clock::time_point when) {
    if (when == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

// sz under way: the line's bytes relayed to it and watched for the
// receiver's headers, what it says passed on, and its progress looked at
// now and then.
class SenderRun {
public:
    SenderRun(StartedLrzsz sz, int toSz, SendTracker& tracker)
        : sz_(sz), toSz_(toSz), tracker_(tracker), nextLook_(Clock::now() + lookInterval) {
        tracker_.started(sz_.child);
    }

    // Until sz has gone or the line has; the reason a file under way was
    // cut off, if it was.
    std::string relay() {
        for (;;) {
            pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {toSz_, 0, 0}, {sz_.messages, POLLIN, 0}};
            pollFor(fds, sz_.messages >= 0 ? 3 : 2, msUntil(std::min(nextLook_, report_.due())));
            if (fds[2].revents != 0) takeMessages();
            // The pipe's write end reports an error once sz, its only
            // reader, has gone.
            if (fds[1].revents != 0) return endWasRequested() ? "stopped" : "";
            if (fds[0].revents != 0 && !relayFromLine()) {
                // The line has gone: sz meets the end of its input, and how
                // far it came is looked at while it is still there.
                tracker_.look();
                return "carrier";
            }
            if (Clock::now() >= nextLook_) lookAtProgress();
            report_.sayWhenDue();
        }
    }

    // sz has been told its input is over: what it still says, to its end.
    void finish() {
        while (sz_.messages >= 0) takeMessages();
        tellProgress();
        report_.finish();
    }

private:
    bool relayFromLine() {
        char bytes[4096];
        const ssize_t got = readSome(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) return false;
        tracker_.fromReceiver(std::string_view(bytes, size_t(got)), tolvex::nowMs());
        // A file that begins is told at once, so that its rate counts from
        // its start.
        tellProgress();
        return writeAll(toSz_, bytes, size_t(got));
    }

    void takeMessages() {
        char text[4096];
        const ssize_t got = readSome(sz_.messages, text, sizeof text);
        if (got > 0) {
            report_.take(std::string_view(text, size_t(got)));
            return;
        }
        close(sz_.messages);
        sz_.messages = -1;
    }

    void lookAtProgress() {
        tracker_.look();
        tellProgress();
        nextLook_ = Clock::now() + lookInterval;
    }

    void tellProgress() {
        const tolvex::TransferProgress p = tracker_.progress();
        report_.reached(p.file, p.bytes, p.filesDone);
    }

    StartedLrzsz sz_;
    int toSz_;
    SendTracker& tracker_;
    ProgressReport report_;
    Clock::time_point nextLook_;
};

}  // namespace

int runSender(const std::vector<std::string>& argv, SendTracker& tracker) {
    termios lineMode{};
    const bool terminal = tcgetattr(STDIN_FILENO, &lineMode) == 0;
    if (terminal) {
        const termios transfer = senderMode(lineMode);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &transfer);
    }
    Pipe input;
    StartedLrzsz sz;
    if (input.open()) {
        sz = startLrzszReadingItsMessages(argv, "", input.read, STDOUT_FILENO);
        close(input.read);
    }
    if (sz.child >= 0) {
        SenderRun run(sz, input.write, tracker);
        const std::string cutBy = run.relay();
        close(input.write);
        input.write = -1;
        run.finish();
        tracker.ended(tolvex::nowMs(), cutBy);
    }
    if (input.write >= 0) close(input.write);
    const int status = waitForLrzsz(sz.child);
    if (terminal) {
        tcdrain(STDOUT_FILENO);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &lineMode);
    }
    return status;
}

}  // namespace dsz
