#pragma once
// The machinery the system measurements share: pseudo-terminals, child
// processes with chosen descriptors, a relay between a line and a peer's
// socket, what the kernel accounts for a process, and clocks.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/byte_streams_for_tests.h"
#include "tests/child_process_for_tests.h"
#include "tests/telnet_client_for_tests.h"

namespace bench {

namespace fs = std::filesystem;

// Nanoseconds on the monotonic clock, and seconds on the wall clock (which
// the door's time of day follows).
int64_t nowNs();
double wallSeconds();

using e2e::Launch;
using e2e::Process;
using e2e::Pty;

// Raw mode on a terminal, for a program of the benchmark's own on it.
void makeRaw(int fd);

// A program with nothing but its arguments and, maybe, its output.
inline Launch launchOf(std::vector<std::string> argv, int output = -1) {
    Launch how;
    how.argv = std::move(argv);
    how.output = output;
    how.errorLog = "/dev/null";
    return how;
}

// A loop of a few lines in a forked child (a reference to measure against);
// killed and reaped when dropped.
class ForkedLoop {
public:
    explicit ForkedLoop(void (*loop)(int fd), int fd);
    ~ForkedLoop();
    ForkedLoop(const ForkedLoop&) = delete;
    ForkedLoop& operator=(const ForkedLoop&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// What the kernel accounts for one live process.
struct ProcessAccount {
    int64_t cpuNs = 0;              // on-CPU time (scheduler accounting)
    int64_t voluntarySwitches = 0;  // times it gave up the CPU to wait: its wake-ups
    int64_t rssKb = 0;
    int64_t pssKb = 0;
};
ProcessAccount accountOf(pid_t pid);

using e2e::Outgoing;
using e2e::randomBytes;
using e2e::readAvailable;
using e2e::setNonBlocking;

// When a ZMODEM receiver first sends ZFIN, its answer to the sender's: the
// last acknowledgement of a batch, every file of it written and closed. A
// round ends there, so that the sender's "OO" after it, which lrzsz's
// receiver waits up to 10 seconds for where the line swallows it, counts
// for no one.
class ReceiverFinish {
public:
    void scan(const std::string& fromReceiver);
    int64_t seenNs() const { return seenNs_; }

private:
    std::string tail_;  // the end of what came before, for a header split over reads
    int64_t seenNs_ = 0;
};

// Carries bytes both ways between a line (a pty master, or the caller's end
// of a telnet connection, spoken through `telnet`) and a peer's socket.
class Relay {
public:
    // `receiverOnLine`: the ZMODEM receiver is the program on the line's
    // side (else the peer).
    Relay(int line, int socket, bool receiverOnLine, e2e::TelnetClient* telnet = nullptr);
    // Moves what can move now; false once the socket side has closed.
    bool pump();
    void toLine(const std::string& bytes) { lineOut_.pending += bytes; }
    void toPeer(const std::string& bytes);
    bool lineWaiting() const { return !lineOut_.pending.empty(); }
    bool peerWaiting() const { return !peerOut_.pending.empty(); }
    int64_t firstLineByteNs() const { return firstLineByteNs_; }
    int64_t receiverFinishedNs() const { return finish_.seenNs(); }

private:
    int line_;
    int socket_;
    bool receiverOnLine_;
    e2e::TelnetClient* telnet_;
    Outgoing lineOut_;
    Outgoing peerOut_;
    int64_t firstLineByteNs_ = 0;
    ReceiverFinish finish_;
};

// The two ends of a loopback TCP connection, as a BBS hands a telnet caller
// to the door: `near` the BBS's (the door's), `far` the caller's. Both send
// without delay (TCP_NODELAY), for the door and for bare lrzsz alike.
struct TcpConnection {
    int near = -1;
    int far = -1;
};
TcpConnection loopbackConnection();

// A program (the caller's sz or rz) on one end of a socket pair.
struct SocketPeer {
    std::unique_ptr<Process> program;
    int socket = -1;
};
SocketPeer startSocketPeer(const std::vector<std::string>& argv, const fs::path& folder);

// A fresh folder under /tmp, removed with everything in it when dropped.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& content);

// Order statistics of a sample (sorted on the way).
double percentile(std::vector<double>& sample, double fraction);

}  // namespace bench
