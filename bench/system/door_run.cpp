/*
 * Starts a door program on a prepared node and plays its caller and its sysop from a single
 * thread. The constructor launches the process; after that nothing moves unless the benchmark
 * keeps polling and calling service(), usually through serveUntil. Bytes from the line collect in
 * line_, which is searched for cursor requests and ZMODEM headers from scanned_ on. A header hands
 * the line over to a Relay, and until endTransfer the line's bytes bypass line_. Arrival times are
 * kept beside the text so that a caller can ask afterwards when something was shown.
 */
#include "bench/system/door_run.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

constexpr char cursorRequest[] = "\x1b[6n";
constexpr char cursorAnswer[] = "\x1b[1;1R";
// The start of a ZMODEM hex header: ZRQINIT (type 0) when the driver sends,
// ZRINIT (type 1) when it receives.
constexpr char headerStart[] = "**\x18" "B0";
// Five bytes, the closing NUL not counted; the digit that tells the header's type is the byte
// right after them.
constexpr size_t headerStartLength = sizeof headerStart - 1;

}  // namespace

// Existing files are not overwritten: the copy throws if `into` already holds one of the fixture's
// files, so each run needs a fresh folder.
Node copyNode(const Setup& setup, const std::string& fixture, const fs::path& into) {
    fs::create_directories(into);
    fs::copy(setup.fixtures / fixture, into, fs::copy_options::recursive);
    Node node{into, into / "input", into / "input" / "TOLVEX" / "OUT"};
    fs::create_directories(node.outbound);
    writeFile(node.outbound / "Tvnodes.714", "714:1/1 Prairie Fire BBS\r\n714:1/10 Marta's Board\r\n");
    return node;
}

Node telnetNode(const fs::path& into) {
    Node node{into, into, into / "OUT"};
    writeFile(into / "door.cfg", "C:\\NODE1\\DOOR32.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
    // The second line is the descriptor number, and it must agree with the one the constructor
    // hands the socket down as.
    writeFile(into / "NODE1" / "DOOR32.SYS", "2\r\n" + std::to_string(telnetDescriptor) +
                                                 "\r\n115200\r\nSynchronet BBS 3.19\r\n12\r\nMarta Klein\r\n"
                                                 "Osprey\r\n50\r\n87\r\n1\r\n3\r\n");
    writeFile(into / "tolvex.dat", "Someone Else,3\r\nmarta klein,10\r\n");
    writeFile(node.outbound / "Tvnodes.714", "714:1/1 Stonemere BBS\r\n714:1/10 Marta's Board\r\n");
    return node;
}

DoorRun::DoorRun(const Setup& setup, const Node& node, const std::vector<std::string>& wrapper,
                 CallerLine lineKind) {
    Launch how;
    how.argv = wrapper;
    how.argv.push_back(setup.tolvex);
    how.argv.push_back("door.cfg");
    how.folder = node.folder;
    how.input = console_.slave();
    how.output = console_.slave();
    how.controllingTerminal = console_.slavePath();
    how.errorLog = node.folder / "door-stderr.txt";
    // Both COM names lead to the same pseudo-terminal, so the node's drop file may name either
    // port.
    how.environment = {{"DRIVE_C", node.drive.string()},
                       {"COM1", line_pty_.slavePath()},
                       {"COM2", line_pty_.slavePath()},
                       {"DSZ", setup.dsz},
                       {"DSZLOG", std::nullopt},
                       {"TERM", "xterm"},
                       {"LANG", "C.UTF-8"},
                       {"LC_ALL", "C.UTF-8"}};
    int doorSocket = -1;
    if (lineKind == CallerLine::telnet) {
        const TcpConnection connection = loopbackConnection();
        callerSocket_ = connection.far;
        doorSocket = connection.near;
        setNonBlocking(callerSocket_);
        how.inherited = {{doorSocket, telnetDescriptor}};
        telnet_ = std::make_unique<e2e::TelnetClient>();
        // Queued before anything else, so telnet's opening bytes go out ahead of any answer or
        // typed key.
        lineOut_.pending = telnet_->opening();
    }
    lineOut_.fd = lineFd();
    consoleOut_.fd = console_.master();
    // Taken before the process is made, so times measured from here include the launch itself.
    startNs_ = nowNs();
    door_ = std::make_unique<Process>(how);
    // The door has its own copy by now. Keeping this one open would hold the connection up after
    // the door ends, and the caller's end would never see it close.
    if (doorSocket >= 0) close(doorSocket);
    // Stays -1 if the system refuses it; addPollFds then leaves it out, and the exit is noticed at
    // the next service() instead.
    exitFd_ = int(syscall(SYS_pidfd_open, door_->pid(), 0));
    lineOut_.flush();
}

DoorRun::~DoorRun() {
    if (exitFd_ >= 0) close(exitFd_);
    if (callerSocket_ >= 0) close(callerSocket_);
}

int DoorRun::lineFd() const { return callerSocket_ >= 0 ? callerSocket_ : line_pty_.master(); }

void DoorRun::noteExit() {
    if (exitNs_ == 0 && !door_->running()) exitNs_ = nowNs();
}

// POLLOUT is asked for only while bytes wait to be written, since a writable descriptor would
// otherwise make each poll return at once. During a transfer the relay, not lineOut_, knows
// whether bytes wait for the line.
void DoorRun::addPollFds(std::vector<pollfd>& fds) const {
    const bool toLine = relay_ ? relay_->lineWaiting() : !lineOut_.pending.empty();
    fds.push_back({lineFd(), short(POLLIN | (toLine ? POLLOUT : 0)), 0});
    fds.push_back({console_.master(), short(POLLIN | (consoleOut_.pending.empty() ? 0 : POLLOUT)), 0});
    // A pidfd stays readable once the process has ended, so it is dropped after the exit is noted,
    // or the poll loop would spin.
    if (exitFd_ >= 0 && exitNs_ == 0) fds.push_back({exitFd_, POLLIN, 0});
    if (relay_) fds.push_back({peer_.socket, short(POLLIN | (relay_->peerWaiting() ? POLLOUT : 0)), 0});
}

void DoorRun::service() {
    noteExit();
    const std::string shown = readAvailable(console_.master());
    if (!shown.empty()) {
        // The offset is taken before the text is appended, so it marks the first byte of this
        // chunk.
        consoleArrivals_.emplace_back(consoleText_.size(), nowNs());
        consoleText_ += shown;
    }
    consoleOut_.flush();
    if (relay_) {
        const bool open = relay_->pump();
        if (!open || !peer_.program->running()) endTransfer();
        return;
    }
    const std::string wire = readAvailable(lineFd());
    if (!wire.empty() && firstLineByteNs_ == 0) firstLineByteNs_ = nowNs();
    // Telnet's own replies and the cursor answers both land in lineOut_.pending, which is why the
    // flush comes after this call.
    fromLine(telnet_ ? telnet_->receive(wire, lineOut_.pending) : wire);
    lineOut_.flush();
}

void DoorRun::fromLine(const std::string& bytes) {
    if (bytes.empty()) return;
    lineArrivals_.emplace_back(line_.size(), nowNs());
    line_ += bytes;
    answerRequests();
    if (onTransfer && startTransfer()) return;
    // What is left may only start a request or a header.
    scanned_ = std::max(scanned_, line_.size() - std::min(line_.size(), headerStartLength + 1));
}

void DoorRun::answerRequests() {
    for (size_t at = line_.find(cursorRequest, scanned_); at != std::string::npos;
         at = line_.find(cursorRequest, at + 1)) {
        if (firstRequestNs_ == 0) firstRequestNs_ = nowNs();
        lineOut_.pending += cursorAnswer;
        scanned_ = at + 1;
    }
}

bool DoorRun::startTransfer() {
    const size_t header = line_.find(headerStart, scanned_);
    // The header may be cut off just before its type digit; it is then found again when more bytes
    // come.
    if (header == std::string::npos || header + headerStartLength >= line_.size()) return false;
    const char type = line_[header + headerStartLength];
    if (type != '0' && type != '1') {
        scanned_ = header + 1;
        return false;
    }
    TransferTimes times;
    times.doorSends = type == '0';
    times.headerNs = nowNs();
    transfers_.push_back(times);
    const CallerProgram caller = onTransfer(times.doorSends);
    peer_ = startSocketPeer(caller.argv, caller.folder);
    // When the door receives, the receiver is on the line's side, and the relay has to know which
    // side that is to time its finish.
    relay_ = std::make_unique<Relay>(lineFd(), peer_.socket, !times.doorSends, telnet_.get());
    // These bytes have already been read from the line, so the caller's program gets them from
    // here. They are then cut from line_, along with the arrivals that began at or after the
    // header, so offsets still match the text.
    relay_->toPeer(line_.substr(header));
    line_.erase(header);
    while (!lineArrivals_.empty() && lineArrivals_.back().first >= header) lineArrivals_.pop_back();
    scanned_ = line_.size();
    // service() does not flush lineOut_ while a relay exists, so what is queued moves to the
    // relay, and is cleared here so that it is not sent a second time.
    relay_->toLine(lineOut_.pending);
    lineOut_.pending.clear();
    relay_->pump();
    return true;
}

void DoorRun::endTransfer() {
    peer_.program->wait();
    transfers_.back().endNs = nowNs();
    // One more pump after the program's end picks up what it left in the socket, before the finish
    // time is read and the relay goes.
    relay_->pump();
    transfers_.back().finishNs = relay_->receiverFinishedNs();
    relay_.reset();
    close(peer_.socket);
    peer_ = SocketPeer{};
}

void DoorRun::type(const std::string& bytes) {
    lineOut_.pending += telnet_ ? e2e::TelnetClient::escape(bytes) : bytes;
    lineOut_.flush();
}

void DoorRun::typeOnConsole(const std::string& bytes) {
    consoleOut_.pending += bytes;
    consoleOut_.flush();
}

namespace {

// When the last of the bytes that made up `text` came.
int64_t showedNs(const std::string& all, const std::vector<std::pair<size_t, int64_t>>& arrivals,
                 const std::string& text) {
    // Suppose chunks began at offsets 0, 10 and 20 and a five-byte text is found at 8. Its last
    // byte is at 12, so the chunk at 10 completed it and gives the time.
    const size_t at = all.find(text);
    if (at == std::string::npos) return 0;
    int64_t when = 0;
    for (const auto& [offset, ns] : arrivals) {
        if (offset > at + text.size() - 1) break;
        when = ns;
    }
    return when;
}

}  // namespace

int64_t DoorRun::consoleShowedNs(const std::string& text) const {
    return showedNs(consoleText_, consoleArrivals_, text);
}

int64_t DoorRun::lineShowedNs(const std::string& text) const { return showedNs(line_, lineArrivals_, text); }

// `done` is asked before each poll, so it may also act, as bringToMenu's does by typing a key. If
// it holds at the start, no run is served at all.
void serveUntil(const std::vector<DoorRun*>& runs, const std::function<bool()>& done, int seconds,
                const char* waitingFor) {
    const int64_t guard = nowNs() + int64_t(seconds) * 1'000'000'000;
    std::vector<pollfd> fds;
    std::vector<size_t> firstFd;
    while (!done()) {
        if (nowNs() > guard) throw std::runtime_error(std::string("timed out waiting for ") + waitingFor);
        fds.clear();
        firstFd.clear();
        for (DoorRun* run : runs) {
            // Runs add differing numbers of descriptors. Two runs adding 3 and 4 give 0, 3 and,
            // from the entry after the loop, 7, so run i owns firstFd[i] up to firstFd[i + 1].
            firstFd.push_back(fds.size());
            run->addPollFds(fds);
        }
        firstFd.push_back(fds.size());
        const bool timedOut = poll(fds.data(), fds.size(), 50) == 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            // A child's end wakes no descriptor: look at every run now and then.
            bool ready = timedOut;
            for (size_t f = firstFd[i]; f < firstFd[i + 1]; ++f) ready = ready || fds[f].revents != 0;
            if (ready) runs[i]->service();
        }
    }
}

void bringToMenu(const std::vector<DoorRun*>& runs, int seconds) {
    std::vector<bool> keyTyped(runs.size(), false);
    serveUntil(
        runs,
        [&] {
            bool all = true;
            for (size_t i = 0; i < runs.size(); ++i) {
                // line_ keeps the countdown text, so without keyTyped a key would be typed again
                // on each pass and reach the menu.
                if (!keyTyped[i] && runs[i]->shows(receiveCountdown)) {
                    runs[i]->type("x");
                    keyTyped[i] = true;
                }
                all = all && runs[i]->shows("Do you wish to [C]ontune");
            }
            return all;
        },
        seconds, "the menu");
}

// The members are built in the order the struct declares them: the scratch folder, the node copied
// into it, then the door started on that node. Reordering them would break this.
MenuSession::MenuSession(const Setup& setup)
    : node(copyNode(setup, doorSysNode, scratch.path() / "node")), run(setup, node) {
    bringToMenu({&run}, 60);
}

void openChat(const std::vector<DoorRun*>& runs, int seconds) {
    for (DoorRun* run : runs) run->typeOnConsole("\x1b[21~");
    serveUntil(
        runs,
        [&] { return std::all_of(runs.begin(), runs.end(), [](DoorRun* r) { return r->shows("Sysop CHAT active at "); }); },
        seconds, "chat");
}

// Only bytes from `mark` on count, so the same letter shown earlier is not taken for the echo. The
// byte must not occur in other output the door may send meanwhile, or the time comes out too
// short.
int64_t echoOnce(DoorRun& run, char byte) {
    const size_t mark = run.line().size();
    const int64_t sent = nowNs();
    run.type(std::string(1, byte));
    std::vector<pollfd> fds;
    while (run.line().find(byte, mark) == std::string::npos) {
        if (nowNs() - sent > 10'000'000'000) throw std::runtime_error("no echo within 10 seconds");
        fds.clear();
        run.addPollFds(fds);
        poll(fds.data(), fds.size(), 1000);
        run.service();
    }
    return nowNs() - sent;
}

}  // namespace bench
