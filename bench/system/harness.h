#pragma once
// The machinery the system measurements share: pseudo-terminals, child
// processes with chosen descriptors, a relay between a line and a peer's
// socket, what the kernel accounts for a process, and clocks.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// Nanoseconds on the monotonic clock, and seconds on the wall clock (which
// the door's time of day follows).
int64_t nowNs();
double wallSeconds();

// A pseudo-terminal pair in raw mode. The slave stays open here too, so the
// master never reads EIO while no child holds it.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

struct Launch {
    std::vector<std::string> argv;
    fs::path folder;
    int input = -1;                  // -1: /dev/null
    int output = -1;                 // -1: /dev/null
    std::string controllingTerminal;  // empty: none
    std::map<std::string, std::optional<std::string>> environment;  // nothing: unset
};

// A program with nothing but its arguments and, maybe, its output.
inline Launch launchOf(std::vector<std::string> argv, int output = -1) {
    Launch how;
    how.argv = std::move(argv);
    how.output = output;
    return how;
}

// A child process; killed and reaped when dropped while running.
class Child {
public:
    explicit Child(const Launch& how);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    bool running();
    int wait();
    void kill();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// What the kernel accounts for one live process.
struct ProcessAccount {
    int64_t cpuNs = 0;              // on-CPU time (scheduler accounting)
    int64_t voluntarySwitches = 0;  // times it gave up the CPU to wait: its wake-ups
    int64_t rssKb = 0;
    int64_t pssKb = 0;
};
ProcessAccount accountOf(pid_t pid);

void setNonBlocking(int fd);
// Everything readable now, without waiting.
std::string readAvailable(int fd, bool* closed = nullptr);

// Bytes on their way to a non-blocking descriptor.
struct Outgoing {
    int fd = -1;
    std::string pending;
    void flush();
};

// Carries bytes both ways between a line (a pty master) and a peer's socket.
class Relay {
public:
    Relay(int line, int socket);
    // Moves what can move now; false once the socket side has closed.
    bool pump();
    void toLine(const std::string& bytes) { lineOut_.pending += bytes; }
    void toPeer(const std::string& bytes) { peerOut_.pending += bytes; }
    bool lineWaiting() const { return !lineOut_.pending.empty(); }
    bool peerWaiting() const { return !peerOut_.pending.empty(); }
    int64_t firstLineByteNs() const { return firstLineByteNs_; }

private:
    int line_;
    int socket_;
    Outgoing lineOut_;
    Outgoing peerOut_;
    int64_t firstLineByteNs_ = 0;
};

// A program (the caller's sz or rz) on one end of a socket pair.
struct SocketPeer {
    std::unique_ptr<Child> program;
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
std::string randomBytes(size_t count, unsigned seed);

// Order statistics of a sample (sorted on the way).
double percentile(std::vector<double>& sample, double fraction);

}  // namespace bench
