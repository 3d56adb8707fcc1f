#include "tolvex/dsz/line_routes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "tolvex/dsz/lrzsz.h"
#include "tolvex/dsz/progress.h"

namespace dsz {

namespace {

using Clock = std::chrono::steady_clock;

// The start of the hex header ZFIN (type 8) that rz sends when the sender
// has ended the batch.
constexpr std::string_view endOfBatchHeader = "**\x18" "B08";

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

int runReceiver(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& folder) {
    termios lineMode{};
    const bool terminal = tcgetattr(STDIN_FILENO, &lineMode) == 0;
    Pipe output;
    if (!output.open()) return 127;
    const pid_t rz = startLrzsz(files, argv, folder, STDIN_FILENO, output.write);
    close(output.write);
    if (rz < 0) {
        close(output.read);
        return 127;
    }
    bool batchEnded = false;
    bool cutShort = false;
    Clock::time_point giveUp{};
    std::string tail;  // the last bytes seen, for a header split between reads
    char bytes[4096];
    for (;;) {
        int timeoutMs = -1;
        if (batchEnded) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            timeoutMs = int(std::max<long long>(0, left));
        }
        pollfd fromRz{output.read, POLLIN, 0};
        if (pollFor(&fromRz, 1, timeoutMs) == 0) {
            // Killed outright: rz's own way out would cancel the transfer
            // and flush the line under the header just passed on.
            kill(rz, SIGKILL);
            cutShort = true;
            break;
        }
        const ssize_t got = readSome(output.read, bytes, sizeof bytes);
        if (got <= 0) break;
        writeAll(STDOUT_FILENO, bytes, size_t(got));
        if (batchEnded) continue;
        tail.append(bytes, size_t(got));
        if (tail.find(endOfBatchHeader) != std::string::npos) {
            batchEnded = true;
            giveUp = Clock::now() + answerGrace();
        }
        tail.erase(0, tail.size() - std::min(tail.size(), endOfBatchHeader.size() - 1));
    }
    close(output.read);
    const int status = waitForLrzsz(rz);
    if (!cutShort) return status;
    if (terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &lineMode);
    return 0;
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
            if (fds[1].revents != 0) return toldToEnd() ? "stopped" : "";
            if (fds[0].revents != 0 && !relayFromLine()) {
                // The line has gone: sz meets the end of its input, and how
                // far it came is looked at while it is still there.
                tracker_.look();
                return "lost carrier";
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
        tracker_.fromReceiver(std::string_view(bytes, size_t(got)), wallClockMs());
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
        tracker.ended(wallClockMs(), cutBy);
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
