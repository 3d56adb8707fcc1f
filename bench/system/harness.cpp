/*
 * Supplies what the measurements run on: clocks, forked loops, kernel accounting read from /proc,
 * a loopback TCP pair, a caller's program on a socket pair, and scratch folders. Relay ties the
 * transfer side together: each pump reads both ends, queues the bytes for the opposite end and
 * flushes, while ReceiverFinish watches the receiver's stream for its closing header. Setup
 * failures throw std::runtime_error, whereas accounting that cannot be read comes out as zeros.
 */
#include "bench/system/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void makeRaw(int fd) {
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
}

// The child runs the loop and leaves by _exit, so it never returns into the benchmark's code nor
// runs the exit handlers and buffer flushes it inherited.
ForkedLoop::ForkedLoop(void (*loop)(int fd), int fd) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        loop(fd);
        _exit(0);
    }
}

ForkedLoop::~ForkedLoop() {
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait ends; it also keeps a zombie from lingering.
    waitpid(pid_, nullptr, 0);
}

namespace {

std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The number after `key` in a "Key:  value" listing; 0 when absent.
int64_t field(const std::string& listing, const std::string& key) {
    // The newline ties the key to a line's start, so "Pss:" does not match inside "SwapPss:". The
    // listing's first line has no newline before it and is tested apart. In "Rss: 1\nPss: 5" the
    // newline is at 6, start is 7, and parsing from 11 gives 5.
    const size_t at = listing.find("\n" + key);
    const size_t start = at == std::string::npos ? (listing.rfind(key, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (start == std::string::npos) return 0;
    return std::strtoll(listing.c_str() + start + key.size(), nullptr, 10);
}

}  // namespace

// The files are read one after another, not as one snapshot. The first number in schedstat is the
// CPU time in nanoseconds.
ProcessAccount accountOf(pid_t pid) {
    ProcessAccount account;
    account.cpuNs = std::strtoll(procFile(pid, "schedstat").c_str(), nullptr, 10);
    const std::string status = procFile(pid, "status");
    account.voluntarySwitches = field(status, "voluntary_ctxt_switches:");
    account.rssKb = field(status, "VmRSS:");
    account.pssKb = field(procFile(pid, "smaps_rollup"), "Pss:");
    return account;
}

namespace {

// The hex header of ZFIN (type 8).
constexpr char zfinHeader[] = "**\x18" "B08";
constexpr size_t zfinHeaderLength = sizeof zfinHeader - 1;

}  // namespace

void ReceiverFinish::scan(const std::string& fromReceiver) {
    if (seenNs_ != 0 || fromReceiver.empty()) return;
    const std::string seen = tail_ + fromReceiver;
    if (seen.find(zfinHeader) != std::string::npos) {
        seenNs_ = nowNs();
        return;
    }
    // Keeps at most five bytes, one short of the six-byte header: a read ending in its first four
    // bytes still matches when "08" opens the next.
    tail_ = seen.substr(seen.size() - std::min(seen.size(), zfinHeaderLength - 1));
}

Relay::Relay(int line, int socket, bool receiverOnLine, e2e::TelnetClient* telnet)
    : line_(line), socket_(socket), receiverOnLine_(receiverOnLine), telnet_(telnet) {
    lineOut_.fd = line;
    peerOut_.fd = socket;
}

void Relay::toPeer(const std::string& bytes) {
    if (receiverOnLine_) finish_.scan(bytes);
    peerOut_.pending += bytes;
}

// The first-byte time is taken before telnet decoding, so negotiation counts too. Bytes read along
// with the close are still queued and get one flush before false is returned.
bool Relay::pump() {
    bool closed = false;
    std::string fromLine = readAvailable(line_);
    if (!fromLine.empty() && firstLineByteNs_ == 0) firstLineByteNs_ = nowNs();
    if (telnet_) fromLine = telnet_->receive(fromLine, lineOut_.pending);
    toPeer(fromLine);
    const std::string fromPeer = readAvailable(socket_, &closed);
    if (!receiverOnLine_) finish_.scan(fromPeer);
    lineOut_.pending += telnet_ ? e2e::TelnetClient::escape(fromPeer) : fromPeer;
    peerOut_.flush();
    lineOut_.flush();
    return !closed;
}

TcpConnection loopbackConnection() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose a free port; getsockname then writes it into address for the
    // connect below.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no loopback listener");
    }
    TcpConnection connection;
    connection.far = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The listen backlog completes the handshake, so one thread can connect first and accept
    // afterwards.
    if (connect(connection.far, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("no loopback connection");
    }
    connection.near = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (connection.near < 0) throw std::runtime_error("no loopback connection");
    // Without Nagle's algorithm: each small header goes at once rather than
    // after the far side's delayed acknowledgement, which would hold lrzsz
    // on a bare socket up to 40 ms at every turn of a transfer.
    const int on = 1;
    for (const int end : {connection.near, connection.far}) setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
}

SocketPeer startSocketPeer(const std::vector<std::string>& argv, const fs::path& folder) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
    Launch how;
    how.argv = argv;
    how.folder = folder;
    how.input = pair[1];
    how.output = pair[1];
    how.errorLog = "/dev/null";
    SocketPeer peer;
    peer.program = std::make_unique<Process>(how);
    // With the parent's copy closed, the program's exit shows as end of file on pair[0], which
    // ends the relay.
    close(pair[1]);
    peer.socket = pair[0];
    setNonBlocking(peer.socket);
    return peer;
}

Scratch::Scratch() {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/tolvex-bench-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("no scratch folder");
    path_ = name;
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

double percentile(std::vector<double>& sample, double fraction) {
    if (sample.empty()) return NAN;
    std::sort(sample.begin(), sample.end());
    const size_t index = std::min(sample.size() - 1, size_t(fraction * double(sample.size())));
    return sample[index];
}

}  // namespace bench
