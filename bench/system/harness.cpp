#include "bench/system/harness.h"

#include <fcntl.h>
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
#include <random>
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

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slavePath_ = ptsname(master_);
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    setNonBlocking(master_);
}

Pty::~Pty() {
    close(master_);
    close(slave_);
}

Child::Child(const Launch& how) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ != 0) return;
    if (!how.controllingTerminal.empty()) {
        setsid();
        const int tty = open(how.controllingTerminal.c_str(), O_RDWR);
        if (tty < 0) _exit(126);
        close(tty);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(how.input >= 0 ? how.input : null, 0);
    dup2(how.output >= 0 ? how.output : null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (const auto& [name, value] : how.environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    if (!how.folder.empty() && chdir(how.folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& word : how.argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execvp(args[0], args.data());
    _exit(127);
}

Child::~Child() {
    if (running()) {
        kill();
        wait();
    }
}

bool Child::running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
}

int Child::wait() {
    if (!status_) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

void Child::kill() { ::kill(pid_, SIGKILL); }

namespace {

std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The number after `key` in a "Key:  value" listing; 0 when absent.
int64_t field(const std::string& listing, const std::string& key) {
    const size_t at = listing.find("\n" + key);
    const size_t start = at == std::string::npos ? (listing.rfind(key, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (start == std::string::npos) return 0;
    return std::strtoll(listing.c_str() + start + key.size(), nullptr, 10);
}

}  // namespace

ProcessAccount accountOf(pid_t pid) {
    ProcessAccount account;
    account.cpuNs = std::strtoll(procFile(pid, "schedstat").c_str(), nullptr, 10);
    const std::string status = procFile(pid, "status");
    account.voluntarySwitches = field(status, "voluntary_ctxt_switches:");
    account.rssKb = field(status, "VmRSS:");
    account.pssKb = field(procFile(pid, "smaps_rollup"), "Pss:");
    return account;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string readAvailable(int fd, bool* closed) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (closed) *closed = true;
        }
        return bytes;
    }
}

void Outgoing::flush() {
    while (!pending.empty()) {
        const ssize_t n = write(fd, pending.data(), pending.size());
        if (n <= 0) return;
        pending.erase(0, size_t(n));
    }
}

Relay::Relay(int line, int socket) : line_(line), socket_(socket) {
    lineOut_.fd = line;
    peerOut_.fd = socket;
}

bool Relay::pump() {
    bool closed = false;
    const std::string fromLine = readAvailable(line_);
    if (!fromLine.empty() && firstLineByteNs_ == 0) firstLineByteNs_ = nowNs();
    peerOut_.pending += fromLine;
    lineOut_.pending += readAvailable(socket_, &closed);
    peerOut_.flush();
    lineOut_.flush();
    return !closed;
}

SocketPeer startSocketPeer(const std::vector<std::string>& argv, const fs::path& folder) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
    Launch how;
    how.argv = argv;
    how.folder = folder;
    how.input = pair[1];
    how.output = pair[1];
    SocketPeer peer;
    peer.program = std::make_unique<Child>(how);
    close(pair[1]);
    peer.socket = pair[0];
    setNonBlocking(peer.socket);
    return peer;
}

Scratch::Scratch() {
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

std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = char(generator() & 0xFF);
    return bytes;
}

double percentile(std::vector<double>& sample, double fraction) {
    if (sample.empty()) return NAN;
    std::sort(sample.begin(), sample.end());
    const size_t index = std::min(sample.size() - 1, size_t(fraction * double(sample.size())));
    return sample[index];
}

}  // namespace bench
