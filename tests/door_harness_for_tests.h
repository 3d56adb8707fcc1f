#pragma once
// The world around a real tolvex process: a pseudo-terminal as the caller's
// line (COM1), another as the sysop's console, terminal models of both
// screens, and a caller that can hand its side of the line to lrzsz when the
// door's driver starts a transfer. lrzsz runs through a socket pair relayed
// to the line's master, because running it on the master itself would change
// the line settings the door's side sees.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/scratch_directory.h"
#include "tests/byte_streams_for_tests.h"
#include "tests/child_process_for_tests.h"
#include "tests/telnet_client_for_tests.h"

namespace e2e {

namespace fs = std::filesystem;
using platform::testing::ScratchDirectory;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The names in a folder, with their contents.
inline std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
    }
    return files;
}

// The mail in an IN folder: its contents without the driver's own hidden
// folder of pieces and history.
inline std::map<std::string, std::string> mailIn(const fs::path& in) {
    std::map<std::string, std::string> files = folderContents(in);
    files.erase(".tolvex");
    return files;
}

inline bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A terminal model (libvterm) of a screen of 80 x 25. What the terminal
// would answer (the cursor position report) is collected for sending.
class Screen {
public:
    Screen() {
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(vt_, &Screen::onOutput, this);
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    std::string takeAnswers() { return std::exchange(answers_, ""); }

    std::string row(int row) const {  // 1-based
        char text[4 * 80 + 1] = {};
        const VTermRect rect{row - 1, row, 0, 80};
        const size_t n = vterm_screen_get_text(screen_, text, sizeof text - 1, rect);
        std::string line(text, n);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
    std::string text() const {
        std::string all;
        for (int r = 1; r <= 25; ++r) all += row(r) + "\n";
        return all;
    }
    bool shows(const std::string& what) const { return text().find(what) != std::string::npos; }
    VTermScreenCell cell(int row, int column) const {  // 1-based
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    std::pair<int, int> cursor() const {  // 1-based row and column
        VTermPos at{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
        return {at.row + 1, at.col + 1};
    }

private:
    static void onOutput(const char* bytes, size_t length, void* self) {
        static_cast<Screen*>(self)->answers_.append(bytes, length);
    }
    VTerm* vt_;
    VTermScreen* screen_;
    std::string answers_;
};

// Which way a transfer the door's driver starts goes, from its first header.
enum class Transfer { doorSends, doorReceives };

// The caller's side of one transfer: a program (the caller's sz or rz) on
// one end of a socket pair whose other end the caller relays to the line.
struct TransferPeer {
    std::unique_ptr<Process> program;
    int socket = -1;
    // Stops the peer after this many bytes came from the door (0: never).
    size_t abortAfter = 0;
    // Freezes the transfer once the peer has sent this many bytes to the
    // door (0: never): from then on no byte moves either way, as with a
    // peer that stalled, until the door's driver gives up and ZMODEM's abort
    // comes from the door; the peer is then stopped.
    size_t stallAfter = 0;
    // Drops the line once the peer has sent this many bytes to the door (0:
    // never), as a call that is lost; the peer is then stopped.
    size_t hangUpAfter = 0;
};

// How the door gets the caller's line: as the serial device COM1, or as a
// BBS hands it to a native door, a descriptor left open or standard input
// and output (the console is then the one VANTRY_CONSOLE names).
enum class HandOver { comPort, descriptor, standardStreams };

class CallerSession {
public:
    // Decides how the caller meets a transfer; an empty peer leaves the
    // bytes to the terminal.
    std::function<TransferPeer(Transfer)> onTransfer;
    // Sees the door's bytes of a transfer before the caller's program does.
    std::function<void(const std::string& bytes)> whileRelaying;

    // The door gets the line as `how` says (`descriptor` is its number for
    // HandOver::descriptor). With `telnet`, the line is a TCP connection on
    // loopback instead of the pty, and the caller speaks telnet on it, as a
    // terminal program does, from the moment it connects.
    void handLineOver(HandOver how, int descriptor = -1, bool telnet = false) {
        handOver_ = how;
        handOverAs_ = descriptor;
        if (!telnet) return;
        connection_ = std::make_unique<LoopbackConnection>();
        telnet_ = std::make_unique<TelnetClient>();
        setNonBlocking(connection_->caller);
        lineOut_.fd = connection_->caller;
        lineOut_.pending += telnet_->opening();
    }
    const TelnetClient* telnetClient() const { return telnet_.get(); }
    // The BBS's own end of the TCP connection, which stays with the BBS.
    int bbsEnd() const { return connection_ ? connection_->bbs : -1; }
    // Serves until `count` more bytes came on the line (or five seconds
    // passed); those bytes.
    std::string awaitOnLine(size_t count) {
        const size_t before = lineTranscript_.size();
        for (int i = 0; i < 50 && lineTranscript_.size() - before < count; ++i) serveOnce(100);
        return lineTranscript_.substr(before);
    }

    CallerSession() {
        // A peer that ends first must not take the test down with it.
        signal(SIGPIPE, SIG_IGN);
        setNonBlocking(console_.master());
        lineOut_.fd = line_.master();
        tcgetattr(console_.slave(), &consoleModeBefore_);
        tcgetattr(line_.slave(), &lineModeBefore_);
    }

    const Pty& line() const { return line_; }
    const Pty& console() const { return console_; }
    const termios& consoleModeBefore() const { return consoleModeBefore_; }
    termios consoleModeNow() const {
        termios now{};
        tcgetattr(console_.slave(), &now);
        return now;
    }
    const termios& lineModeBefore() const { return lineModeBefore_; }
    termios lineModeNow() const {
        termios now{};
        tcgetattr(line_.slave(), &now);
        return now;
    }

    // Starts tolvex in `folder` with the line as COM1 and the console pty as
    // its standard input, output and controlling terminal.
    void startDoor(const fs::path& folder, const std::vector<std::string>& arguments,
                   std::map<std::string, std::optional<std::string>> environment = {}) {
        Launch how;
        how.fileSizeLimit = doorFileSizeLimit;
        how.fileSizeSignal = doorFileSizeSignal;
        how.user = doorUser;
        how.argv = {doorProgram};
        how.argv.insert(how.argv.end(), arguments.begin(), arguments.end());
        how.folder = folder;
        how.input = console_.slave();
        how.output = console_.slave();
        how.controllingTerminal = console_.slavePath();
        how.errorLog = folder / "door-stderr.txt";
        const int doorEnd = connection_ ? connection_->bbs : line_.slave();
        if (handOver_ == HandOver::descriptor) how.inherited = {{doorEnd, handOverAs_}};
        how.inherited.insert(how.inherited.end(), alsoInherited.begin(), alsoInherited.end());
        int streams = -1;
        if (handOver_ == HandOver::standardStreams) {
            if (doorStreamsFrom) streams = open(doorStreamsFrom->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            how.input = how.output = streams >= 0 ? streams : doorEnd;
            environment.try_emplace("VANTRY_CONSOLE", console_.slavePath());
        }
        environment["COM1"] = line_.slavePath();
        if (doorUser && chown(line_.slavePath().c_str(), doorUser->first, doorUser->second) != 0) ADD_FAILURE() << "line";
        environment["TERM"] = "xterm";
        environment["LANG"] = "C.UTF-8";
        environment["LC_ALL"] = "C.UTF-8";
        environment.try_emplace("DSZ", std::nullopt);
        environment.try_emplace("DSZLOG", std::nullopt);
        environment.try_emplace("TOLVEX_LOG", std::nullopt);
        // Under libfaketime, every stat of the door and of its children
        // (the driver, lrzsz) takes one semaphore that they all share; a
        // child that is stopped or killed in the middle of a stat leaves it
        // taken, and the door's next stat waits for ever. The door's clock
        // is what the tests fake, not its files' times.
        environment.try_emplace("NO_FAKE_STAT", "1");
        how.environment = environment;
        door_ = std::make_unique<Process>(how);
        if (streams >= 0) close(streams);
    }

    // Serves both screens and any transfer until `done` holds; false when the
    // guard expires first (the door hangs), which fails the calling test.
    bool serveUntil(const std::function<bool()>& done, int guardSeconds = 300) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            serveOnce(100);
        }
        return true;
    }
    // One look at both screens, the line and any transfer, waiting up to
    // `waitMs` for something to happen.
    void serve(int waitMs) { serveOnce(waitMs); }
    // Until the door has ended; its exit status.
    std::optional<int> serveUntilDoorEnds(int guardSeconds = 300) {
        if (!serveUntil([&] { return !door_->running(); }, guardSeconds)) return std::nullopt;
        for (int i = 0; i < 5; ++i) serveOnce(20);  // what the door wrote last
        return door_->status();
    }

    void type(const std::string& keys) { toDoor(keys); }
    // Bytes for the line as they stand, telnet commands included.
    void sendOnLine(const std::string& bytes) { lineOut_.pending += bytes; }
    // Keys at the sysop's keyboard.
    void typeOnConsole(const std::string& keys) {
        if (write(console_.master(), keys.data(), keys.size()) != ssize_t(keys.size())) ADD_FAILURE() << "console";
    }
    // The caller's side of the line goes away.
    void hangUp() {
        line_.hangUp();
        lineOut_ = Outgoing{};
    }
    Process& door() { return *door_; }
    // Applies to the next startDoor; with doorFileSizeSignal, a write beyond
    // the limit sends the door SIGXFSZ, as a shell's ulimit -f does.
    std::optional<rlim_t> doorFileSizeLimit;
    bool doorFileSizeSignal = false;
    // More descriptors the door inherits, {ours, as}; applies to the next
    // startDoor.
    std::vector<std::pair<int, int>> alsoInherited;
    // Applies to the next startDoor: the door runs as this user and group,
    // and its line is theirs (the test must be root).
    std::optional<std::pair<uid_t, gid_t>> doorUser;
    // Applies to the next startDoor with HandOver::standardStreams: what the
    // BBS hands over as the door's standard input and output instead of the
    // line (/dev/null, a file).
    std::optional<fs::path> doorStreamsFrom;
    // Applies to the next startDoor: the tolvex to run (the dsz beside it is
    // the driver).
    std::string doorProgram = TOLVEX_BINARY;
    // False: the caller's terminal keeps quiet when asked for its cursor.
    bool answerTerminal = true;
    // False: the caller reads nothing from the line (it still sends).
    bool readingLine = true;
    // The caller reads no more than `bytes` more from the line, then stops
    // reading, as readingLine does.
    void readNoMoreThan(size_t bytes) { lineBytesLeft_ = bytes; }
    // Bytes typed that the line has not taken yet.
    size_t pendingToDoor() const { return lineOut_.pending.size(); }

    const Screen& callerScreen() const { return caller_; }
    const Screen& consoleScreen() const { return consoleScreen_; }
    // Everything the caller's terminal got, transfers excepted.
    const std::string& callerTranscript() const { return transcript_; }
    // Every byte the door sent on the line, transfers included.
    const std::string& lineTranscript() const { return lineTranscript_; }
    // Every byte the door wrote to the sysop's terminal.
    const std::string& consoleTranscript() const { return consoleTranscript_; }
    int transfersSeen() const { return transfers_; }
    // The transfer under way has stalled as its peer asked.
    bool transferStalled() const { return stalled_; }
    static std::string zmodemAbortBytes() { return std::string(10, '\x18') + std::string(10, '\b'); }

private:
    void serveOnce(int waitMs) {
        const bool reading = readingLine && lineBytesLeft_ != 0;
        const short lineIn = reading ? POLLIN : 0;
        std::vector<pollfd> fds = {{lineOut_.fd, short(lineIn | (lineOut_.pending.empty() ? 0 : POLLOUT)), 0},
                                   {console_.master(), POLLIN, 0}};
        if (peer_.socket >= 0) {
            fds.push_back({peer_.socket, short(POLLIN | (peerOut_.pending.empty() ? 0 : POLLOUT)), 0});
        }
        poll(fds.data(), fds.size(), waitMs);
        const std::string toConsole = readAvailable(console_.master());
        consoleTranscript_ += toConsole;
        consoleScreen_.feed(toConsole);
        const std::string received = reading ? readAvailable(lineOut_.fd, nullptr, lineBytesLeft_) : "";
        if (lineBytesLeft_ != size_t(-1)) lineBytesLeft_ -= received.size();
        if (telnet_) {
            fromDoor(telnet_->receive(received, lineOut_.pending));
        } else {
            fromDoor(received);
        }
        if (peer_.socket >= 0 && !stalled_) {
            bool closed = false;
            std::string fromPeer = readAvailable(peer_.socket, &closed);
            if (peer_.hangUpAfter > 0 && fromPeer_ + fromPeer.size() >= peer_.hangUpAfter) {
                fromPeer.resize(peer_.hangUpAfter - fromPeer_);
                toDoor(fromPeer);
                dropLineWithPeer();
                return;
            }
            toDoor(fromPeer);
            fromPeer_ += fromPeer.size();
            if (peer_.stallAfter > 0 && fromPeer_ >= peer_.stallAfter) stalled_ = true;
            peerOut_.flush();
            if (!peer_.program->running() || closed) endTransfer();
        }
        lineOut_.flush();
    }

    // The caller's bytes for the door, escaped on a telnet line.
    void toDoor(const std::string& bytes) { lineOut_.pending += telnet_ ? TelnetClient::escape(bytes) : bytes; }

    void fromDoor(const std::string& bytes) {
        if (bytes.empty()) return;
        lineTranscript_ += bytes;
        if (peer_.socket >= 0 && stalled_) {
            afterStall_ += bytes;
            const size_t abort = afterStall_.find(zmodemAbortBytes());
            if (abort != std::string::npos) {
                const std::string rest = afterStall_.substr(abort + zmodemAbortBytes().size());
                peer_.program->stop();
                stalled_ = false;
                afterStall_.clear();
                endTransfer();
                fromDoor(rest);
            }
            return;
        }
        if (peer_.socket >= 0) {
            if (whileRelaying) whileRelaying(bytes);
            peerOut_.pending += bytes;
            relayed_ += bytes.size();
            if (peer_.abortAfter > 0 && relayed_ >= peer_.abortAfter) abortTransfer();
            return;
        }
        toTerminal_ += bytes;
        // A ZMODEM hex header from the door's driver: ZRQINIT when it sends,
        // ZRINIT when it receives.
        const size_t header = toTerminal_.find("**\x18" "B0");
        if (header != std::string::npos && header + 5 < toTerminal_.size() && onTransfer) {
            const char type = toTerminal_[header + 5];
            if (type == '0' || type == '1') {
                TransferPeer peer = onTransfer(type == '0' ? Transfer::doorSends : Transfer::doorReceives);
                if (peer.program) {
                    showOnTerminal(toTerminal_.substr(0, header));
                    peer_ = std::move(peer);
                    setNonBlocking(peer_.socket);
                    peerOut_.fd = peer_.socket;
                    peerOut_.pending = toTerminal_.substr(header);
                    toTerminal_.clear();
                    relayed_ = 0;
                    fromPeer_ = 0;
                    ++transfers_;
                    return;
                }
            }
        }
        // Hold back only what may be the start of a header.
        const std::string start = "**\x18" "B0";
        size_t keep = std::min(toTerminal_.size(), start.size());
        while (keep > 0 && toTerminal_.compare(toTerminal_.size() - keep, keep, start, 0, keep) != 0) --keep;
        showOnTerminal(toTerminal_.substr(0, toTerminal_.size() - keep));
        toTerminal_.erase(0, toTerminal_.size() - keep);
    }

    void showOnTerminal(const std::string& bytes) {
        transcript_ += bytes;
        caller_.feed(bytes);
        const std::string answers = caller_.takeAnswers();
        if (answerTerminal) toDoor(answers);
    }

    void endTransfer() {
        toDoor(readAvailable(peer_.socket));
        close(peer_.socket);
        peer_.program->wait();
        peer_ = TransferPeer{};
        peerOut_ = Outgoing{};
    }

    // Every byte for the door goes out, then the line is lost under the
    // transfer.
    void dropLineWithPeer() {
        for (int i = 0; i < 500 && !lineOut_.pending.empty(); ++i) {
            pollfd out{lineOut_.fd, POLLOUT, 0};
            poll(&out, 1, 10);
            lineOut_.flush();
        }
        peer_.program->stop();
        close(peer_.socket);
        peer_.program->wait();
        peer_ = TransferPeer{};
        peerOut_ = Outgoing{};
        hangUp();
    }

    // The caller gives up half-way, as a terminal program does: its receiver
    // stops and the line gets ten CAN and ten BS.
    void abortTransfer() {
        peer_.program->stop();
        endTransfer();
        toDoor(std::string(10, '\x18') + std::string(10, '\b'));
    }

    Pty line_;
    Pty console_;
    termios consoleModeBefore_{};
    termios lineModeBefore_{};
    std::unique_ptr<Process> door_;
    Screen caller_;
    Screen consoleScreen_;
    HandOver handOver_ = HandOver::comPort;
    int handOverAs_ = -1;
    std::unique_ptr<LoopbackConnection> connection_;
    std::unique_ptr<TelnetClient> telnet_;
    Outgoing lineOut_;
    Outgoing peerOut_;
    TransferPeer peer_;
    size_t relayed_ = 0;
    size_t fromPeer_ = 0;
    bool stalled_ = false;
    std::string afterStall_;
    std::string toTerminal_;
    std::string transcript_;
    std::string lineTranscript_;
    std::string consoleTranscript_;
    int transfers_ = 0;
    size_t lineBytesLeft_ = size_t(-1);
};

// The caller's lrzsz program for one transfer, in the caller's folder.
inline TransferPeer lrzszPeer(const std::vector<std::string>& argv, const fs::path& folder, size_t abortAfter = 0) {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Launch how;
    how.argv = argv;
    how.folder = folder;
    how.input = pair[1];
    how.output = pair[1];
    how.errorLog = folder.parent_path() / (folder.filename().string() + "-lrzsz-stderr.txt");
    how.environment = {{"LD_PRELOAD", std::nullopt}, {"FAKETIME", std::nullopt}};
    TransferPeer peer;
    peer.program = std::make_unique<Process>(how);
    close(pair[1]);
    peer.socket = pair[0];
    peer.abortAfter = abortAfter;
    return peer;
}

}  // namespace e2e
