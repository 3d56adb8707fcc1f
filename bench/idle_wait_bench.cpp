// What an unanswered prompt costs while it waits: a four-minute menu wait on
// the fake clock, counting how often the input engine had to wake up. A loop
// that spins would wake thousands of times; the engine should wake only at
// the seconds its timed checks depend on.
#include <benchmark/benchmark.h>

#include "platform/fake/fake_platform.h"
#include "session/door.h"
#include "vantry/error_report.h"
#include "vantry/input.h"

namespace {

void BM_UnansweredMenuWakeUps(benchmark::State& state) {
    int wakeUps = 0;
    for (auto _ : state) {
        platform::FakePlatformOnRealFiles fake;
        vantry::Door door(fake.services);
        door.session.localMode = 1;
        door.session.localDisplay = 0;
        door.session.minutesLeft = 999;
        door.session.minutesRemaining = 999;
        door.session.inactivityTimeout = 600;
        door.session.lastActivity = 0;
        vantry::runEntry(door, [&] {
            vantry::readInput(door, {.maxLength = 1, .timeoutSeconds = 240, .echoForeground = 0, .echoTyped = false});
        });
        benchmark::DoNotOptimize(door.session.inputResult);
        wakeUps = fake.waiter.waits;
    }
    state.counters["wake_ups_per_4_minutes"] = wakeUps;
}
BENCHMARK(BM_UnansweredMenuWakeUps);

}  // namespace
