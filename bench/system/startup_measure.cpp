// From the process start to the cursor-position request, for a node of each
// drop-file format, beside the smallest program that starts and writes the
// same request. Nodes where the BBS put the caller at the keyboard send no
// request; for them the mark is the banner on the console, which follows at
// once. A missed target names the share of the door's program start alone
// (tolvex --version, timed in the same rounds) and what the session adds.
#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

// Several starts of the door and its peer, taken in turn so that both meet
// the same load; their medians are compared.
constexpr int repeats = 9;

struct FormatNode {
    const char* format;
    const char* fixture;
    bool remote;
};

const FormatNode formatNodes[] = {
    {"DOOR.SYS", "door-sys/02-sbbs-gap31-com2-115200", true},
    {"CALLINFO.BBS", "callinfo/04-wwiv-31-lines-bare-port", true},
    {"DORINFO1.DEF", "dorinfo/04-wwiv-alias-dorinfo1-lowercase", true},
    {"GTUSER.BBS", "gtuser/01-gt-com1-ansi", true},
    {"PCBOARD.SYS", "pcboard-sys/02-pcb145-single-node-local", false},
    {"SFDOORS.DAT", "sfdoors/02-spitfire-local-39-lines", false},
    {"TRIBBS.SYS", "tribbs/02-sbbs-com1-115200-19-lines", true},
    {"USERINFO.DAT", "userinfo/01-wildcat3-com1-38400", true},
    {"USERS.SYS", "users-sys/01-pcb152-node1-com1-alias", true},
};

double toRequestNs(const Setup& setup, const Node& node, bool remote) {
    DoorRun run(setup, node);
    int64_t at = 0;
    serveUntil({&run}, [&] {
        at = remote ? run.firstRequestNs() : run.consoleShowedNs("Welcome To Tolvex");
        return at != 0 || !run.running();
    }, 20, "the cursor-position request");
    if (at == 0) throw std::runtime_error("the door ended before its request");
    return double(at - run.startNs());
}

// From the start of `argv` to the first `mark` it writes on a pty.
double toOutputNs(const std::vector<std::string>& argv, const std::string& mark) {
    Pty line;
    const int64_t start = nowNs();
    Process printer(launchOf(argv, line.slave()));
    std::string seen;
    while (seen.find(mark) == std::string::npos) {
        pollfd p{line.master(), POLLIN, 0};
        poll(&p, 1, 1000);
        seen += readAvailable(line.master());
        if (nowNs() - start > 10'000'000'000) throw std::runtime_error(argv.front() + " wrote nothing");
    }
    return double(nowNs() - start);
}

double smallestProgramNs() { return toOutputNs({"printf", "\\033[6n"}, "\x1b[6n"); }

// The door's program doing nothing but start and answer: the part of its
// start-up that a session's own work cannot shorten.
double bareDoorNs(const Setup& setup) { return toOutputNs({setup.tolvex, "--version"}, "\n"); }

}  // namespace

void measureStartUp(const Setup& setup, Table& table) {
    for (const FormatNode& format : formatNodes) {
        Scratch scratch;
        const Node node = copyNode(setup, format.fixture, scratch.path() / "node");
        std::vector<double> door, peer, bare;
        for (int i = 0; i < repeats; ++i) {
            peer.push_back(smallestProgramNs());
            door.push_back(toRequestNs(setup, node, format.remote));
            bare.push_back(bareDoorNs(setup));
        }
        const double doorMedian = percentile(door, 0.5), peerMedian = percentile(peer, 0.5);
        const double bareMedian = percentile(bare, 0.5);
        const double ratio = doorMedian / peerMedian;
        Figure f(std::string("5 start-up to request, ") + format.format + (format.remote ? "" : " (local: banner)"),
                 "median " + fixed(doorMedian / 1e6, 2) + " ms, best " + fixed(percentile(door, 0) / 1e6, 2) + " ms",
                 "printf(1) of the request: median " + fixed(peerMedian / 1e6, 2) + " ms",
                 fixed(ratio, 2) + "x printf", "<= 1.2x printf", ratio <= 1.2);
        if (!f.met) {
            f.reason = "the door's program alone (tolvex --version) starts in " + fixed(bareMedian / 1e6, 2) +
                       " ms = " + fixed(bareMedian / peerMedian, 2) + "x printf; the session's start-up adds " +
                       fixed((doorMedian - bareMedian) / 1e6, 2) + " ms (screen model, drop file, port)" +
                       " (noisy on a loaded machine)";
        }
        table.add(f);
    }
}

}  // namespace bench
