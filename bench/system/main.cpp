// Runs the system measurements against the real programs and prints the
// table. Arguments name the measurements to run (all when none):
// idle echo exchange telnet-exchange calls flood scale startup readers
// instructions. TOLVEX_BENCH_PROGRAMS may name another folder holding tolvex
// and dsz, to compare two builds.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "bench/system/measures.h"

namespace {

struct Measurement {
    const char* name;
    void (*run)(const bench::Setup&, bench::Table&);
};

constexpr Measurement measurements[] = {
    {"idle", bench::measureIdle},
    {"echo", bench::measureEcho},
    {"exchange", bench::measureExchange},
    {"telnet-exchange", bench::measureTelnetExchange},
    {"calls", bench::measureCalls},
    {"flood", bench::measureFlood},
    {"scale", bench::measureScale},
    {"startup", bench::measureStartUp},
    {"readers", bench::measureReaders},
    {"instructions", bench::measureInstructions},
};

}  // namespace

int main(int argc, char** argv) {
    // A far program that ends early must not end the measurements with it.
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> chosen(argv + 1, argv + argc);
    bench::Setup setup{TOLVEX_BINARY, DSZ_BINARY, bench::fs::path(TOLVEX_FIXTURES_DIR) / "real-bbs"};
    if (const char* programs = std::getenv("TOLVEX_BENCH_PROGRAMS")) {
        setup.tolvex = bench::fs::path(programs) / "tolvex";
        setup.dsz = bench::fs::path(programs) / "dsz";
    }
    bench::Table table;
    for (const Measurement& m : measurements) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), m.name) == chosen.end()) continue;
        std::cerr << "measuring " << m.name << " ..." << std::endl;
        try {
            m.run(setup, table);
        } catch (const std::exception& failure) {
            table.add({std::string(m.name) + ": could not be measured", "", "", "", "a figure", false, failure.what()});
        }
    }
    table.print(std::cout);
    return table.allMet() ? 0 : 1;
}
