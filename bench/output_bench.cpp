// How much one coloured line costs to build and send, for the caller and the
// local console at once.
#include <benchmark/benchmark.h>

#include "bench/remote_session.h"
#include "display/colour_output.h"

namespace {

void BM_DoorMessage(benchmark::State& state) {
    bench::RemoteSession session;
    for (auto _ : state) {
        display::colourOutput(session.door, std::string_view("Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door."),
                             {.lineEndAfter = true, .centre = true});
        session.forget();
    }
}
BENCHMARK(BM_DoorMessage);

void BM_ColourCodedPrompt(benchmark::State& state) {
    bench::RemoteSession session;
    for (auto _ : state) {
        display::colourOutput(session.door, std::string_view(" Press <%}ENTER}> to Continue "),
                             {.foreground = 12, .row = 23, .column = 1, .centre = true, .colourCodes = true});
        session.forget();
    }
}
BENCHMARK(BM_ColourCodedPrompt);

}  // namespace
