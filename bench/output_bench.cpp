// How much one coloured line costs to build and send, for the caller and the
// local console at once.
#include <benchmark/benchmark.h>

#include "display/colour_output.h"
#include "platform/fake/fake_platform.h"
#include "vantry/door.h"

namespace {

void remoteAnsiSession(vantry::Door& door, platform::FakePlatform& fake) {
    int16_t status = 0;
    fake.line.openPort(1, status, 0, 0, 0, 3, platform::PortDriver::direct);
    door.session.localMode = 0;
    door.session.localDisplay = -1;
    door.session.ansiActive = -1;
    door.session.ansiRequested = -1;
}

void BM_DoorMessage(benchmark::State& state) {
    platform::FakePlatform fake;
    vantry::Door door(fake.services);
    remoteAnsiSession(door, fake);
    for (auto _ : state) {
        vantry::colourOutput(door, std::string_view("Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door."),
                             15, 0, 0, 0, 0, 0, 1, 1, 0, 0);
        fake.line.sent.clear();
        fake.terminal.written.clear();
    }
}
BENCHMARK(BM_DoorMessage);

void BM_ColourCodedPrompt(benchmark::State& state) {
    platform::FakePlatform fake;
    vantry::Door door(fake.services);
    remoteAnsiSession(door, fake);
    for (auto _ : state) {
        vantry::colourOutput(door, std::string_view(" Press <%}ENTER}> to Continue "), 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
        fake.line.sent.clear();
        fake.terminal.written.clear();
    }
}
BENCHMARK(BM_ColourCodedPrompt);

}  // namespace
