// A 20 MB batch each way through the door and its driver, beside the same
// batch between bare sz and rz over the same kind of link: a pseudo-terminal
// whose master is relayed to the far program's socket. Each transfer is timed
// from the first byte of its first header to the end of the caller's program.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

constexpr int filesPerBatch = 4;
constexpr size_t fileSize = 5'000'000;
// Several rounds, reported as a caller meets them: the median and the worst
// beside the best.
constexpr int rounds = 7;
// lrzsz waits out time-outs of 10 seconds; a round that long beyond the best
// one waited for one.
constexpr double stallSeconds = 5.0;

struct Batches {
    fs::path callerFiles;    // what the caller sends
    fs::path outboundFiles;  // what waits for node 10
};

Batches makeBatches(const fs::path& folder) {
    Batches batches{folder / "caller", folder / "outbound"};
    for (int i = 0; i < filesPerBatch; ++i) {
        writeFile(batches.callerFiles / ("caller" + std::to_string(i) + ".pkt"), randomBytes(fileSize, 10 + i));
        writeFile(batches.outboundFiles / ("714b010A.MO" + std::to_string(i)), randomBytes(fileSize, 20 + i));
    }
    return batches;
}

// The files in a folder; the driver's own hidden folder in IN is none.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
}

void linkAll(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const std::string& name : namesIn(from)) fs::create_hard_link(from / name, to / name);
}

std::vector<std::string> sendCommand(const fs::path& folder) {
    std::vector<std::string> argv = {"sz", "-q", "-b"};
    for (const std::string& name : namesIn(folder)) argv.push_back(name);
    return argv;
}

struct BareTransfer {
    double seconds = 0;
    double toFirstByte = 0;  // from the start of the program on the line
};

// One bare transfer: `onLine` on the pty's slave, `onSocket` on the far end
// of the relay, started when the first bytes come, as the caller starts its
// program when the door's driver shows its header; the end is the far
// program's.
BareTransfer bareTransfer(const CallerProgram& onLine, const CallerProgram& onSocket) {
    Pty link;
    Launch how;
    how.argv = onLine.argv;
    how.folder = onLine.folder;
    how.input = link.slave();
    how.output = link.slave();
    how.errorLog = "/dev/null";
    const int64_t start = nowNs();
    Process near(how);
    std::string first;
    const int64_t guard = nowNs() + 300'000'000'000;
    while (first.empty()) {
        if (nowNs() > guard) throw std::runtime_error("bare transfer never starts");
        pollfd line{link.master(), POLLIN, 0};
        poll(&line, 1, 100);
        first = readAvailable(link.master());
    }
    const int64_t firstByte = nowNs();
    SocketPeer far = startSocketPeer(onSocket.argv, onSocket.folder);
    Relay relay(link.master(), far.socket);
    relay.toPeer(first);
    while (relay.pump() && far.program->running()) {
        if (nowNs() > guard) throw std::runtime_error("bare transfer hangs");
        pollfd fds[2] = {{link.master(), short(POLLIN | (relay.lineWaiting() ? POLLOUT : 0)), 0},
                         {far.socket, short(POLLIN | (relay.peerWaiting() ? POLLOUT : 0)), 0}};
        poll(fds, 2, 100);
    }
    far.program->wait();
    const int64_t end = nowNs();
    near.wait();
    close(far.socket);
    return {double(end - firstByte) / 1e9, double(firstByte - start) / 1e9};
}

struct DoorSession {
    double receiveSeconds = 0;  // the door receives
    double sendSeconds = 0;     // the door sends
    double toHeaderLessWaits = 0;
};

// One whole session: the countdowns run out, both transfers go across.
DoorSession doorSession(const Setup& setup, const Batches& batches, const fs::path& folder) {
    const Node node = copyNode(setup, doorSysNode, folder / "node");
    linkAll(batches.outboundFiles, node.outbound);
    const fs::path callerIn = folder / "caller-in";
    fs::create_directories(callerIn);
    DoorRun run(setup, node);
    run.onTransfer = [&](bool doorSends) {
        if (doorSends) return CallerProgram{{"rz", "-q", "-b"}, callerIn};
        return CallerProgram{sendCommand(batches.callerFiles), batches.callerFiles};
    };
    serveUntil({&run}, [&] { return run.shows(receiveCountdown); }, 30, "the receive countdown");
    const double promptWall = wallSeconds();
    serveUntil({&run}, [&] { return !run.running(); }, 300, "the end of the session");
    const auto& transfers = run.transfers();
    if (transfers.size() != 2 || transfers[0].doorSends || !transfers[1].doorSends)
        throw std::runtime_error("the session did not make both transfers");
    if (namesIn(callerIn).size() != filesPerBatch + 1 || namesIn(node.folder / "IN").size() != filesPerBatch)
        throw std::runtime_error("the batches did not arrive whole");
    DoorSession session;
    session.receiveSeconds = double(transfers[0].endNs - transfers[0].headerNs) / 1e9;
    session.sendSeconds = double(transfers[1].endNs - transfers[1].headerNs) / 1e9;
    // The waits the flow itself holds: two seconds for the terminal's
    // answer, and the countdown, which ends when the fourth whole second
    // since its start begins.
    const double countdown = std::floor(promptWall) + 4 - promptWall;
    const double toHeader = double(transfers[0].headerNs - run.startNs()) / 1e9;
    session.toHeaderLessWaits = toHeader - 2.0 - countdown;
    return session;
}

double fastest(const std::vector<double>& sample) { return *std::min_element(sample.begin(), sample.end()); }
double slowest(const std::vector<double>& sample) { return *std::max_element(sample.begin(), sample.end()); }
double median(std::vector<double> sample) { return percentile(sample, 0.5); }
int stalls(const std::vector<double>& sample) {
    const double best = fastest(sample);
    return int(std::count_if(sample.begin(), sample.end(), [&](double s) { return s >= best + stallSeconds; }));
}

std::string spread(const std::vector<double>& sample) {
    std::string text = "best " + fixed(fastest(sample), 2) + " / median " + fixed(median(sample), 2) + " / worst " +
                       fixed(slowest(sample), 2) + " s";
    if (stalls(sample) > 0) text += ", " + std::to_string(stalls(sample)) + " stalled";
    return text;
}

// The door's rounds against bare lrzsz's: its median within 0.97 of bare's
// rate, its worst round no slower than bare's worst.
Figure compared(const std::string& measure, const std::vector<double>& door, const std::vector<double>& bare,
                const std::string& bareWhy) {
    const double medianRatio = median(bare) / median(door);
    const bool medianMet = medianRatio >= 0.97;
    const bool worstMet = slowest(door) <= slowest(bare);
    Figure f{measure,
             spread(door),
             "bare sz to rz " + spread(bare) + (stalls(bare) > 0 ? " (" + bareWhy + ")" : ""),
             "median " + fixed(medianRatio, 3) + " of bare, worst " + fixed(slowest(door), 2) + " s",
             "median >= 0.97 of bare, worst <= bare's",
             medianMet && worstMet};
    if (stalls(door) > 0) {
        f.reason = "the door stalled in " + std::to_string(stalls(door)) + " rounds, a time-out waited out";
    } else if (!medianMet) {
        f.reason = "the median is slower than bare's (a loaded machine makes these figures noisy)";
    } else if (!worstMet) {
        f.reason = "the worst round is slower than bare's worst (a loaded machine makes these figures noisy)";
    }
    return f;
}

// A whole call as a node meets one: a few small files each way, from the
// first byte the door sends to its exit, less the waits the door must make
// (the terminal's two seconds, the two countdowns, the quiet line after
// each transfer, the hang-up's pauses),
// beside bare sz and rz moving the same files over the same kind of line.
constexpr int callRounds = 3;
constexpr int callFiles = 3;
constexpr size_t callFileSize = 20'000;
constexpr const char* sendCountdown = "Ready to Send your file(s) in 3 sec.";

Batches makeSmallBatches(const fs::path& folder) {
    Batches batches{folder / "caller", folder / "outbound"};
    for (int i = 0; i < callFiles; ++i) {
        writeFile(batches.callerFiles / ("caller" + std::to_string(i) + ".pkt"), randomBytes(callFileSize, 30 + i));
        writeFile(batches.outboundFiles / ("714b010A.MO" + std::to_string(i)), randomBytes(callFileSize, 40 + i));
    }
    return batches;
}

// Both programs on the two ends of one socket, as over a telnet connection
// without telnet; from their start to the later end.
double bareOverSocket(const CallerProgram& one, const CallerProgram& other) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
    auto launch = [](const CallerProgram& program, int fd) {
        Launch how;
        how.argv = program.argv;
        how.folder = program.folder;
        how.input = how.output = fd;
        how.errorLog = "/dev/null";
        return how;
    };
    const int64_t start = nowNs();
    Process a(launch(one, pair[0]));
    Process b(launch(other, pair[1]));
    close(pair[0]);
    close(pair[1]);
    a.wait();
    b.wait();
    return double(nowNs() - start) / 1e9;
}

// Seconds the countdown shown at `shownNs` lasts: it ends as the fourth
// whole second of the door's clock (the time of day) since its start begins.
double countdownSeconds(int64_t shownNs) {
    const double shownWall = wallSeconds() - double(nowNs() - shownNs) / 1e9;
    return std::floor(shownWall) + 4 - shownWall;
}

struct CallTimes {
    double total = 0;  // first byte to exit
    double waits = 0;  // of which the door must wait
};

CallTimes doorCall(const Setup& setup, CallerLine kind, const Batches& batches, const fs::path& folder) {
    const Node node = kind == CallerLine::serial ? copyNode(setup, doorSysNode, folder / "node")
                                                 : telnetNode(folder / "node");
    linkAll(batches.outboundFiles, node.outbound);
    const fs::path callerIn = folder / "caller-in";
    fs::create_directories(callerIn);
    DoorRun run(setup, node, {}, kind);
    run.onTransfer = [&](bool doorSends) {
        if (doorSends) return CallerProgram{{"rz", "-q", "-b"}, callerIn};
        return CallerProgram{sendCommand(batches.callerFiles), batches.callerFiles};
    };
    serveUntil({&run}, [&] { return run.exitNs() != 0; }, 120, "the end of the call");
    if (run.wait() != 62 || run.transfers().size() != 2) throw std::runtime_error("the call did not run whole");
    if (namesIn(callerIn).size() != callFiles + 1 || namesIn(node.folder / "IN").size() != callFiles)
        throw std::runtime_error("the batches of the call did not arrive whole");
    const double hangUpPauses = kind == CallerLine::serial ? 8 : 2;
    // After each transfer the door lets a quarter of a second pass without a
    // byte from the caller before its next text; a longer wait, on bytes that
    // kept coming, counts as the door's own.
    const double quietLines = 2 * 0.25;
    CallTimes times;
    times.total = double(run.exitNs() - run.firstLineByteNs()) / 1e9;
    times.waits = 2.0 + countdownSeconds(run.lineShowedNs(receiveCountdown)) +
                  countdownSeconds(run.lineShowedNs(sendCountdown)) + quietLines + hangUpPauses;
    return times;
}

void measureCall(const Setup& setup, Table& table, CallerLine kind, const Batches& batches, const fs::path& folder) {
    std::vector<double> bare, lessWaits;
    for (int round = 0; round < callRounds; ++round) {
        const fs::path at = folder / ("call" + std::to_string(round));
        fs::create_directories(at / "bare-in-1");
        fs::create_directories(at / "bare-in-2");
        const CallerProgram receiver{{"rz", "-q", "-b"}, at / "bare-in-1"};
        const CallerProgram sender{sendCommand(batches.callerFiles), batches.callerFiles};
        const CallerProgram outbound{sendCommand(batches.outboundFiles), batches.outboundFiles};
        const CallerProgram otherReceiver{{"rz", "-q", "-b"}, at / "bare-in-2"};
        const double bareSeconds =
            kind == CallerLine::serial
                ? bareTransfer(otherReceiver, sender).seconds + bareTransfer(outbound, receiver).seconds
                : bareOverSocket(otherReceiver, sender) + bareOverSocket(outbound, receiver);
        const CallTimes call = doorCall(setup, kind, batches, at);
        bare.push_back(bareSeconds);
        lessWaits.push_back(call.total - call.waits);
        std::cerr << (kind == CallerLine::serial ? "serial" : "telnet") << " call " << round << ": " << call.total
                  << " s, waits " << call.waits << " s, bare transfers " << bareSeconds << " s\n";
        fs::remove_all(at);
    }
    // Against bare lrzsz's best: a bare round can wait out one of lrzsz's
    // own time-outs, which would hide the door's share.
    const double doorShare = median(lessWaits) - fastest(bare);
    Figure f(std::string("3 whole call, ") + (kind == CallerLine::serial ? "serial line (pty)" : "telnet socket") +
                 ", 3 small files each way",
             "first byte to exit less waits, median " + fixed(median(lessWaits) * 1000, 0) + " ms",
             "bare sz and rz of the same files, best " + fixed(fastest(bare) * 1000, 0) + " ms" +
                 (stalls(bare) > 0 ? " (" + std::to_string(stalls(bare)) + " stalled)" : ""),
             "the door's own share " + fixed(doorShare * 1000, 0) + " ms", "< 100 ms", doorShare < 0.1);
    if (!f.met) f.reason = "the door's own steps between its waits take longer (noisy on a loaded machine)";
    table.add(f);
}

}  // namespace

void measureExchange(const Setup& setup, Table& table) {
    Scratch scratch;
    const Batches batches = makeBatches(scratch.path());
    std::vector<double> bareSend, bareReceive, doorSend, doorReceive, toHeader, bareToHeader;
    for (int round = 0; round < rounds; ++round) {
        const fs::path folder = scratch.path() / ("round" + std::to_string(round));
        fs::create_directories(folder / "bare-in-1");
        fs::create_directories(folder / "bare-in-2");
        bareSend.push_back(bareTransfer({sendCommand(batches.outboundFiles), batches.outboundFiles},
                                        {{"rz", "-q", "-b"}, folder / "bare-in-1"})
                               .seconds);
        const BareTransfer receive = bareTransfer({{"rz", "-q", "-b"}, folder / "bare-in-2"},
                                                  {sendCommand(batches.callerFiles), batches.callerFiles});
        bareReceive.push_back(receive.seconds);
        bareToHeader.push_back(receive.toFirstByte);
        const DoorSession session = doorSession(setup, batches, folder);
        doorSend.push_back(session.sendSeconds);
        doorReceive.push_back(session.receiveSeconds);
        toHeader.push_back(session.toHeaderLessWaits);
        std::cerr << "round " << round << ": bare send " << bareSend.back() << " s, receive " << bareReceive.back()
                  << " s; door send " << doorSend.back() << " s, receive " << doorReceive.back() << " s\n";
        fs::remove_all(folder);
    }
    table.add(compared("3 exchange: door sends 20 MB, 7 rounds", doorSend, bareSend,
                       "sz on a pseudo-terminal flushes its closing OO away; rz waits 10 s for it"));
    table.add(compared("3 exchange: door receives 20 MB, 7 rounds", doorReceive, bareReceive,
                       "a time-out waited out"));
    const Batches small = makeSmallBatches(scratch.path() / "small");
    measureCall(setup, table, CallerLine::serial, small, scratch.path());
    measureCall(setup, table, CallerLine::telnet, small, scratch.path());
    table.add({"3 exchange: start to first header byte, less waits", fixed(median(toHeader) * 1000, 1) + " ms",
               "bare rz start to its header " + fixed(median(bareToHeader) * 1000, 1) + " ms",
               fixed(median(toHeader) / median(bareToHeader), 1) + "x bare rz", "", true});
}

}  // namespace bench
