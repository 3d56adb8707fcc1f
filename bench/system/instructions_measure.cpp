// The instructions one whole session spends, counted by callgrind (waiting
// in the kernel costs none): the caller answers the terminal request, both
// countdowns run out, a small batch goes each way and the caller is logged
// off. Beside it, the count of the smallest program, true(1).
#include <fstream>
#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

// The total of the one event callgrind counts by default (Ir).
int64_t countedInstructions(const fs::path& out) {
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            return std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    throw std::runtime_error("no callgrind totals in " + out.string());
}

std::vector<std::string> callgrind(const fs::path& out) {
    return {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.string()};
}

std::string millions(int64_t count) { return fixed(double(count) / 1e6, 2) + " M"; }

}  // namespace

void measureInstructions(const Setup& setup, Table& table) {
    Scratch scratch;
    const Node node = copyNode(setup, doorSysNode, scratch.path() / "node");
    writeFile(node.outbound / "714b010A.MO0", randomBytes(20'000, 1));
    const fs::path callerOut = scratch.path() / "caller-out", callerIn = scratch.path() / "caller-in";
    writeFile(callerOut / "caller.pkt", randomBytes(20'000, 2));
    fs::create_directories(callerIn);

    const fs::path doorCount = scratch.path() / "door.callgrind";
    DoorRun run(setup, node, callgrind(doorCount));
    run.onTransfer = [&](bool doorSends) {
        if (doorSends) return CallerProgram{{"rz", "-q", "-b"}, callerIn};
        return CallerProgram{{"sz", "-q", "-b", "caller.pkt"}, callerOut};
    };
    serveUntil({&run}, [&] { return !run.running(); }, 300, "the session under callgrind");
    if (run.wait() != 62 || run.transfers().size() != 2) throw std::runtime_error("the session did not run whole");
    const int64_t door = countedInstructions(doorCount);

    const fs::path trueCount = scratch.path() / "true.callgrind";
    std::vector<std::string> argv = callgrind(trueCount);
    argv.push_back("true");
    Process smallest(launchOf(argv));
    smallest.wait();
    const int64_t peer = countedInstructions(trueCount);
    table.add({"5 instructions of one whole session", millions(door), "true(1) " + millions(peer),
               fixed(double(door) / double(peer), 1) + "x true", "", true});
}

}  // namespace bench
