// A whole saved screen sent again through colourOutput (2000 cells, as after
// a chat), beside the least it can cost: the same bytes written straight to
// the line and the console, with no runs to find and no sequences to build.
#include <benchmark/benchmark.h>

#include "bench/remote_session.h"
#include "vantry/screen_repaint.h"

namespace {

using bench::RemoteSession;

// A busy screen: a text in runs of one colour, changing every few cells as
// a coloured menu does.
platform::ScreenCells busyScreen() {
    platform::ScreenCells cells{};
    const char text[] = "Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door. ";
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint8_t character = uint8_t(text[i % (sizeof text - 1)]);
        const uint8_t attribute = uint8_t(((i / 7) % 15) + 1);
        cells[i] = uint16_t(character | attribute << 8);
    }
    return cells;
}

void BM_Repaint2000Cells(benchmark::State& state) {
    RemoteSession session;
    const platform::ScreenCells cells = busyScreen();
    size_t bytes = 0;
    for (auto _ : state) {
        vantry::repaintSavedScreen(session.door, cells);
        bytes = session.fake.line.sent.size();
        session.forget();
    }
    state.counters["bytes_to_caller"] = double(bytes);
}
BENCHMARK(BM_Repaint2000Cells);

void BM_RepaintBytesAlone(benchmark::State& state) {
    RemoteSession session;
    vantry::repaintSavedScreen(session.door, busyScreen());
    const std::string bytes = session.fake.line.sent;
    session.forget();
    for (auto _ : state) {
        session.fake.line.sendText(bytes);
        session.fake.console.write(bytes);
        session.forget();
    }
    state.counters["bytes_to_caller"] = double(bytes.size());
}
BENCHMARK(BM_RepaintBytesAlone);

}  // namespace
