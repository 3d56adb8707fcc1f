// How much one coloured line costs to build and send, for the caller and the
// local console at once.
#include <benchmark/benchmark.h>

#include "bench/remote_session.h"
#include "display/colour_output.h"

namespace {

void BM_DoorMessage(benchmark::State& state) {
    bench::RemoteSession session;
    for (auto _ : state) {
        vantry::colourOutput(session.door, std::string_view("Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door."),
                             15, 0, 0, 0, 0, 0, 1, 1, 0, 0);
        session.forget();
    }
}
BENCHMARK(BM_DoorMessage);

void BM_ColourCodedPrompt(benchmark::State& state) {
    bench::RemoteSession session;
    for (auto _ : state) {
        vantry::colourOutput(session.door, std::string_view(" Press <%}ENTER}> to Continue "), 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
        session.forget();
    }
}
BENCHMARK(BM_ColourCodedPrompt);

}  // namespace
