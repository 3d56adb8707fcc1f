// A 20 MB batch each way through the door and its driver, on a serial line
// (a pseudo-terminal) and on telnet (a loopback TCP connection, as a BBS
// hands one over), beside the same batch between bare sz and rz over the
// same kind of link, in interleaved rounds. On the serial line the caller's
// side is the same for both: the benchmark relays the pty to the far
// program's socket, and a round runs from the first byte of the first
// header to the receiver's ZFIN, its last acknowledgement. On telnet the
// benchmark takes telnet out of the door's bytes for the caller's program,
// while bare sz and rz talk over the TCP connection itself.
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
// Rounds reported as a caller meets them: the median and the worst beside
// the best.
constexpr int rounds = 11;
// lrzsz waits out time-outs of 10 seconds; a round that much beyond the
// best one waited for one. It is reported, and left out of the figures.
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

const char* lineName(CallerLine kind) { return kind == CallerLine::serial ? "serial (pty)" : "telnet (TCP)"; }

struct BareTransfer {
    double seconds = 0;
    double toFirstByte = 0;  // from the start of the program on the line
};

// One bare transfer on a pseudo-terminal: `onLine` on its slave, `onSocket`
// on the far end of the relay, started when the first bytes come, as the
// caller starts its program when the door's driver shows its header; from
// then to the receiver's ZFIN.
BareTransfer bareTransfer(const CallerProgram& onLine, const CallerProgram& onSocket, bool receiverOnLine) {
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
    Relay relay(link.master(), far.socket, receiverOnLine);
    relay.toPeer(first);
    while (relay.pump() && far.program->running()) {
        if (nowNs() > guard) throw std::runtime_error("bare transfer hangs");
        pollfd fds[2] = {{link.master(), short(POLLIN | (relay.lineWaiting() ? POLLOUT : 0)), 0},
                         {far.socket, short(POLLIN | (relay.peerWaiting() ? POLLOUT : 0)), 0}};
        poll(fds, 2, 100);
    }
    far.program->wait();
    relay.pump();
    near.stop();
    near.wait();
    close(far.socket);
    if (relay.receiverFinishedNs() == 0) throw std::runtime_error("a bare receiver never finished its batch");
    return {double(relay.receiverFinishedNs() - firstByte) / 1e9, double(firstByte - start) / 1e9};
}

struct DoorSession {
    double receiveSeconds = 0;  // the door receives
    double sendSeconds = 0;     // the door sends
    double toHeaderLessWaits = 0;
};

Node nodeFor(const Setup& setup, CallerLine kind, const fs::path& folder) {
    return kind == CallerLine::serial ? copyNode(setup, doorSysNode, folder) : telnetNode(folder);
}

double transferSeconds(const TransferTimes& transfer) {
    if (transfer.finishNs == 0) throw std::runtime_error("a receiver never finished its batch");
    return double(transfer.finishNs - transfer.headerNs) / 1e9;
}

// One whole session: the countdowns run out, both transfers go across.
DoorSession doorSession(const Setup& setup, CallerLine kind, const Batches& batches, const fs::path& folder) {
    const Node node = nodeFor(setup, kind, folder / "node");
    linkAll(batches.outboundFiles, node.outbound);
    const fs::path callerIn = folder / "caller-in";
    fs::create_directories(callerIn);
    DoorRun run(setup, node, {}, kind);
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
    session.receiveSeconds = transferSeconds(transfers[0]);
    session.sendSeconds = transferSeconds(transfers[1]);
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

// The rounds that waited out no time-out, and how many did.
struct Rounds {
    explicit Rounds(const std::vector<double>& all) {
        const double best = fastest(all);
        for (double s : all) {
            if (s < best + stallSeconds) {
                kept.push_back(s);
            } else {
                ++stalled;
            }
        }
    }
    std::vector<double> kept;
    int stalled = 0;
};

std::string spread(const Rounds& r) {
    std::string text = "best " + fixed(fastest(r.kept), 3) + " / median " + fixed(median(r.kept), 3) + " / worst " +
                       fixed(slowest(r.kept), 3) + " s";
    if (r.stalled > 0) text += ", " + std::to_string(r.stalled) + " stalled (left out)";
    return text;
}

// The door's rounds against bare lrzsz's: its median rate at least
// `rateTarget` of bare's, its worst round within 1.5 times bare's worst,
// and no round of its own stalled.
Figure compared(const std::string& measure, const std::vector<double>& doorAll, const std::vector<double>& bareAll,
                double rateTarget) {
    const Rounds door(doorAll), bare(bareAll);
    const double rate = median(bare.kept) / median(door.kept);
    const double worstRatio = slowest(door.kept) / slowest(bare.kept);
    const bool rateMet = rate >= rateTarget;
    const bool worstMet = worstRatio <= 1.5;
    Figure f{measure,
             spread(door),
             "bare sz to rz " + spread(bare),
             "median " + fixed(rate, 3) + " of bare's rate, worst " + fixed(worstRatio, 2) + "x bare's worst",
             "median >= " + fixed(rateTarget, 2) + " of bare's rate, worst <= 1.5x bare's worst, no stall",
             rateMet && worstMet && door.stalled == 0};
    if (door.stalled > 0) {
        f.reason = "the door stalled in " + std::to_string(door.stalled) + " of " + std::to_string(doorAll.size()) +
                   " rounds, a time-out waited out";
    } else if (!rateMet) {
        f.reason = "the median round takes " + fixed((median(door.kept) - median(bare.kept)) * 1000, 0) +
                   " ms more than bare's " + fixed(median(bare.kept) * 1000, 0) + " ms";
    } else if (!worstMet) {
        f.reason = "the worst round takes " + fixed(slowest(door.kept) * 1000, 0) + " ms, bare's worst " +
                   fixed(slowest(bare.kept) * 1000, 0) + " ms";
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
    const Node node = nodeFor(setup, kind, folder / "node");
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

// The bare batches of one round, the caller's first: from the near
// program's first byte to the receiver's ZFIN, as the door's rounds.
struct BareRound {
    double send = 0;     // the near program sends (as the door does)
    double receive = 0;  // the near program receives
    double toFirstByte = 0;
};

// On telnet, bare lrzsz needs no relay: sz and rz on the two ends of one
// loopback TCP connection, from their start to the sender's exit, which
// comes once the receiver has acknowledged the batch (TCP loses no "OO").
double bareOverTcp(const CallerProgram& sender, const CallerProgram& receiver) {
    const TcpConnection connection = loopbackConnection();
    auto launch = [](const CallerProgram& program, int fd) {
        Launch how;
        how.argv = program.argv;
        how.folder = program.folder;
        how.input = how.output = fd;
        how.errorLog = "/dev/null";
        return how;
    };
    const int64_t start = nowNs();
    Process receiving(launch(receiver, connection.far));
    Process sending(launch(sender, connection.near));
    close(connection.near);
    close(connection.far);
    if (sending.wait() != 0) throw std::runtime_error("a bare sender did not end its batch");
    const int64_t end = nowNs();
    receiving.wait();
    return double(end - start) / 1e9;
}

BareRound bareRound(CallerLine kind, const Batches& batches, const fs::path& folder) {
    fs::create_directories(folder / "bare-in-1");
    fs::create_directories(folder / "bare-in-2");
    if (kind == CallerLine::telnet) {
        return {bareOverTcp({sendCommand(batches.outboundFiles), batches.outboundFiles},
                            {{"rz", "-q", "-b"}, folder / "bare-in-1"}),
                bareOverTcp({sendCommand(batches.callerFiles), batches.callerFiles},
                            {{"rz", "-q", "-b"}, folder / "bare-in-2"}),
                0};
    }
    const BareTransfer receive = bareTransfer({{"rz", "-q", "-b"}, folder / "bare-in-2"},
                                              {sendCommand(batches.callerFiles), batches.callerFiles}, true);
    const BareTransfer send = bareTransfer({sendCommand(batches.outboundFiles), batches.outboundFiles},
                                           {{"rz", "-q", "-b"}, folder / "bare-in-1"}, false);
    return {send.seconds, receive.seconds, receive.toFirstByte};
}

void measureCall(const Setup& setup, Table& table, CallerLine kind, const Batches& batches, const fs::path& folder) {
    std::vector<double> bare, lessWaits;
    for (int round = 0; round < callRounds; ++round) {
        const fs::path at = folder / ("call" + std::to_string(round));
        const BareRound b = bareRound(kind, batches, at);
        const CallTimes call = doorCall(setup, kind, batches, at);
        bare.push_back(b.send + b.receive);
        lessWaits.push_back(call.total - call.waits);
        std::cerr << lineName(kind) << " call " << round << ": " << call.total << " s, waits " << call.waits
                  << " s, bare transfers " << bare.back() << " s\n";
        fs::remove_all(at);
    }
    const Rounds bareRounds(bare);
    const double doorShare = median(lessWaits) - median(bareRounds.kept);
    Figure f(std::string("3 whole call, ") + lineName(kind) + ", 3 small files each way",
             "first byte to exit less waits, median " + fixed(median(lessWaits) * 1000, 0) + " ms",
             "bare sz and rz of the same files, median " + fixed(median(bareRounds.kept) * 1000, 0) + " ms" +
                 (bareRounds.stalled > 0 ? " (" + std::to_string(bareRounds.stalled) + " stalled, left out)" : ""),
             "the door's own share " + fixed(doorShare * 1000, 0) + " ms", "< 100 ms", doorShare < 0.1);
    if (!f.met) {
        f.reason = "the door's steps between its waits take " + fixed(doorShare * 1000, 0) +
                   " ms beyond bare lrzsz's transfers";
    }
    table.add(f);
}

// Interleaved rounds of bare lrzsz and the door over one kind of line.
void measureTransfers(const Setup& setup, Table& table, CallerLine kind, const Batches& batches,
                      const fs::path& scratch, double rateTarget) {
    std::vector<double> bareSend, bareReceive, doorSend, doorReceive, toHeader, bareToHeader;
    for (int round = 0; round < rounds; ++round) {
        const fs::path folder = scratch / ("round" + std::to_string(round));
        const BareRound bare = bareRound(kind, batches, folder);
        bareSend.push_back(bare.send);
        bareReceive.push_back(bare.receive);
        bareToHeader.push_back(bare.toFirstByte);
        const DoorSession session = doorSession(setup, kind, batches, folder);
        doorSend.push_back(session.sendSeconds);
        doorReceive.push_back(session.receiveSeconds);
        toHeader.push_back(session.toHeaderLessWaits);
        std::cerr << lineName(kind) << " round " << round << ": bare send " << bareSend.back() << " s, receive "
                  << bareReceive.back() << " s; door send " << doorSend.back() << " s, receive "
                  << doorReceive.back() << " s\n";
        fs::remove_all(folder);
    }
    const std::string on = std::string(lineName(kind)) + ", " + std::to_string(rounds) + " rounds";
    table.add(compared("3 exchange, " + on + ": door sends 20 MB", doorSend, bareSend, rateTarget));
    table.add(compared("3 exchange, " + on + ": door receives 20 MB", doorReceive, bareReceive, rateTarget));
    if (kind != CallerLine::serial) return;
    table.add({"3 exchange: start to first header byte, less waits", fixed(median(toHeader) * 1000, 1) + " ms",
               "bare rz start to its header " + fixed(median(bareToHeader) * 1000, 1) + " ms",
               fixed(median(toHeader) / median(bareToHeader), 1) + "x bare rz", "", true});
}

}  // namespace

void measureExchange(const Setup& setup, Table& table) {
    Scratch scratch;
    measureTransfers(setup, table, CallerLine::serial, makeBatches(scratch.path()), scratch.path(), 0.95);
}

void measureTelnetExchange(const Setup& setup, Table& table) {
    Scratch scratch;
    measureTransfers(setup, table, CallerLine::telnet, makeBatches(scratch.path()), scratch.path(), 0.90);
}

void measureCalls(const Setup& setup, Table& table) {
    Scratch scratch;
    const Batches small = makeSmallBatches(scratch.path() / "small");
    measureCall(setup, table, CallerLine::serial, small, scratch.path());
    measureCall(setup, table, CallerLine::telnet, small, scratch.path());
}

}  // namespace bench
