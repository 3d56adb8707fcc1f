// A caller that floods the door's menu with a byte the door ignores (0x01)
// and never reads, on a serial line (a pseudo-terminal) and on telnet (a
// loopback TCP connection): the door's CPU for each megabyte it takes in,
// beside a loop that does nothing but read the same flood and drop it.
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

constexpr int64_t floodNs = 6'000'000'000;
constexpr size_t floodBlock = 64 * 1024;
constexpr double megabyte = 1e6;

struct FloodCost {
    double cpuSecondsPerMb = 0;
    double megabytesPerSecond = 0;  // what the reader took in
};

// Writes the flood into `line` for floodNs, then waits until `reader` has
// taken it all (its CPU stands still again).
FloodCost flood(int line, pid_t reader) {
    const std::string block(floodBlock, '\x01');
    const ProcessAccount before = accountOf(reader);
    const int64_t start = nowNs();
    double written = 0;
    while (nowNs() - start < floodNs) {
        pollfd p{line, POLLOUT, 0};
        poll(&p, 1, 100);
        const ssize_t n = write(line, block.data(), block.size());
        if (n > 0) written += double(n);
    }
    int64_t cpu = accountOf(reader).cpuNs;
    for (int i = 0; i < 300; ++i) {
        usleep(200'000);
        const int64_t now = accountOf(reader).cpuNs;
        const bool still = now - cpu < 1'000'000;
        cpu = now;
        if (still) break;
    }
    const double seconds = double(nowNs() - start) / 1e9;
    return {double(cpu - before.cpuNs) / 1e9 / (written / megabyte), written / megabyte / seconds};
}

void drain(int fd) {
    char buffer[floodBlock];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

FloodCost readingAlone(CallerLine kind) {
    if (kind == CallerLine::serial) {
        Pty line;
        makeRaw(line.slave());
        const ForkedLoop reader(drain, line.slave());
        return flood(line.master(), reader.pid());
    }
    const TcpConnection connection = loopbackConnection();
    const ForkedLoop reader(drain, connection.near);
    setNonBlocking(connection.far);
    const FloodCost cost = flood(connection.far, reader.pid());
    close(connection.near);
    close(connection.far);
    return cost;
}

void measureOn(const Setup& setup, Table& table, CallerLine kind) {
    Scratch scratch;
    const Node node = kind == CallerLine::serial ? copyNode(setup, doorSysNode, scratch.path() / "node")
                                                 : telnetNode(scratch.path() / "node");
    DoorRun run(setup, node, {}, kind);
    bringToMenu({&run}, 60);
    const FloodCost door = flood(run.lineDescriptor(), run.pid());
    if (!run.running()) throw std::runtime_error("the door ended under the flood");
    const FloodCost reading = readingAlone(kind);
    const std::string line = kind == CallerLine::serial ? "serial (pty)" : "telnet (TCP)";
    std::cerr << "flood " << line << ": door " << door.cpuSecondsPerMb << " s/MB at " << door.megabytesPerSecond
              << " MB/s, reading alone " << reading.cpuSecondsPerMb << " s/MB\n";
    Figure f{"1 flood of ignored bytes at the menu, " + line + ", caller never reading",
             fixed(door.cpuSecondsPerMb, 4) + " s CPU per MB, taking in " + fixed(door.megabytesPerSecond, 1) +
                 " MB/s",
             "a loop that reads and drops it " + fixed(reading.cpuSecondsPerMb, 4) + " s/MB",
             fixed(door.cpuSecondsPerMb / reading.cpuSecondsPerMb, 1) + "x reading alone", "<= 0.1 s CPU per MB",
             door.cpuSecondsPerMb <= 0.1};
    if (!f.met) f.reason = "each megabyte costs the door " + fixed(door.cpuSecondsPerMb, 3) + " s";
    table.add(f);
}

}  // namespace

void measureFlood(const Setup& setup, Table& table) {
    measureOn(setup, table, CallerLine::serial);
    measureOn(setup, table, CallerLine::telnet);
}

}  // namespace bench
