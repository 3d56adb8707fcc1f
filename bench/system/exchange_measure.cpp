// A 20 MB batch each way through the door and its driver, beside the same
// batch between bare sz and rz over the same kind of link: a pseudo-terminal
// whose master is relayed to the far program's socket. Each transfer is timed
// from the first byte of its first header to the end of the caller's program.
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

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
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
    table.add({"3 exchange: start to first header byte, less waits", fixed(median(toHeader) * 1000, 1) + " ms",
               "bare rz start to its header " + fixed(median(bareToHeader) * 1000, 1) + " ms",
               fixed(median(toHeader) / median(bareToHeader), 1) + "x bare rz", "", true});
}

}  // namespace bench
