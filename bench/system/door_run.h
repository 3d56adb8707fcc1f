#pragma once
// One real tolvex session as a BBS node runs it: the node copied from a
// real-BBS fixture, a pseudo-terminal as the caller's line and another as the
// sysop's console. The caller's side answers the cursor-position request as
// a terminal does, and meets each transfer the door's driver starts with the
// caller's own lrzsz program through a socket-pair relay.
#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/system/harness.h"

namespace bench {

// Where the programs and the fixtures are.
struct Setup {
    std::string tolvex;
    std::string dsz;
    fs::path fixtures;  // the real-bbs folder
};

// A node of the real-BBS fixtures copied into `into`: its folder holds
// door.cfg and tolvex.dat, `drive` stands for C:.
struct Node {
    fs::path folder;
    fs::path drive;
    fs::path outbound;  // C:\TOLVEX\OUT for the DOOR.SYS node
};
Node copyNode(const Setup& setup, const std::string& fixture, const fs::path& into);
// The DOOR.SYS node whose caller has an account with node 10.
inline const char* const doorSysNode = "door-sys/02-sbbs-gap31-com2-115200";
// A node as a BBS sets it up for a caller on telnet: a DOOR32.SYS naming the
// socket it leaves open as descriptor `telnetDescriptor`, the caller with an
// account with node 10.
Node telnetNode(const fs::path& into);
inline constexpr int telnetDescriptor = 5;

// How the caller reaches the door: a pseudo-terminal as its serial line, or
// a loopback TCP connection on which it speaks telnet.
enum class CallerLine { serial, telnet };

// The caller's program for a transfer, run in `folder`.
struct CallerProgram {
    std::vector<std::string> argv;
    fs::path folder;
};

struct TransferTimes {
    bool doorSends = false;
    int64_t headerNs = 0;  // the first byte of the driver's ZMODEM header came
    int64_t finishNs = 0;  // the receiver's ZFIN came (0: never)
    int64_t endNs = 0;     // the caller's program ended
};

class DoorRun {
public:
    // `wrapper` goes in front of the program (valgrind, say).
    DoorRun(const Setup& setup, const Node& node, const std::vector<std::string>& wrapper = {},
            CallerLine lineKind = CallerLine::serial);
    ~DoorRun();
    DoorRun(const DoorRun&) = delete;
    DoorRun& operator=(const DoorRun&) = delete;

    // Set to meet the door's transfers; unset, their bytes stay on the line.
    std::function<CallerProgram(bool doorSends)> onTransfer;

    void addPollFds(std::vector<pollfd>& fds) const;
    // Moves everything that can move now and answers the terminal request.
    void service();
    // Sends on the line or types on the console at once.
    void type(const std::string& bytes);
    // The caller's end of the line, for bytes the benchmark writes itself.
    int lineDescriptor() const { return lineFd(); }
    void typeOnConsole(const std::string& bytes);

    // What the door sent on the line outside transfers.
    const std::string& line() const { return line_; }
    bool shows(const std::string& text) const { return line_.find(text) != std::string::npos; }
    pid_t pid() const { return door_->pid(); }
    bool running() { return door_->running(); }
    int wait() { return door_->wait(); }
    int64_t startNs() const { return startNs_; }
    int64_t firstRequestNs() const { return firstRequestNs_; }
    int64_t consoleShowedNs(const std::string& text) const;
    int64_t lineShowedNs(const std::string& text) const;  // 0: not yet
    int64_t firstLineByteNs() const { return firstLineByteNs_; }
    int64_t exitNs() const { return exitNs_; }  // when its end was seen; 0: running
    const std::vector<TransferTimes>& transfers() const { return transfers_; }

private:
    void fromLine(const std::string& bytes);
    int lineFd() const;
    void noteExit();
    void answerRequests();
    bool startTransfer();
    void endTransfer();

    Pty line_pty_;
    Pty console_;
    int callerSocket_ = -1;                       // the caller's end of a telnet line
    std::unique_ptr<e2e::TelnetClient> telnet_;  // what speaks telnet there
    int exitFd_ = -1;                             // readable once the door has ended
    int64_t startNs_ = 0;
    std::unique_ptr<Process> door_;
    std::string line_;
    size_t scanned_ = 0;  // of line_, for requests and headers
    std::string consoleText_;
    std::vector<std::pair<size_t, int64_t>> consoleArrivals_;  // offset, when
    std::vector<std::pair<size_t, int64_t>> lineArrivals_;
    int64_t firstLineByteNs_ = 0;
    int64_t exitNs_ = 0;
    int64_t firstRequestNs_ = 0;
    Outgoing lineOut_;
    Outgoing consoleOut_;
    SocketPeer peer_;
    std::unique_ptr<Relay> relay_;
    std::vector<TransferTimes> transfers_;
};

// Serves the runs until `done` holds; throws when `seconds` pass first.
void serveUntil(const std::vector<DoorRun*>& runs, const std::function<bool()>& done, int seconds,
                const char* waitingFor);

// Serves the runs until each waits in the door's menu, its receive
// countdown aborted by a key.
void bringToMenu(const std::vector<DoorRun*>& runs, int seconds);
// Then opens chat from the console (F10) on each.
void openChat(const std::vector<DoorRun*>& runs, int seconds);

// A door on its own copy of the DOOR.SYS node, brought to its menu.
struct MenuSession {
    explicit MenuSession(const Setup& setup);
    Scratch scratch;
    Node node;
    DoorRun run;
};

inline const char* const receiveCountdown = "Ready to recive your file(s) in 3 sec.";
// Letters that no sequence the door sends contains, for echoes to be told apart.
inline const char* const echoLetters = "abcdefgijkopqrstuvwxyz";

// Sends one printable byte that the door echoes and waits for the echo;
// nanoseconds.
int64_t echoOnce(DoorRun& run, char byte);

}  // namespace bench
