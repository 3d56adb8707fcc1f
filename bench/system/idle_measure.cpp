// A remote session waiting in the menu for 30 seconds, by its own accounting,
// beside a loop that spins over two descriptors the way a DOS door polled.
#include <poll.h>
#include <unistd.h>

#include "bench/system/measures.h"

namespace bench {

namespace {

constexpr int64_t second = 1'000'000'000;
constexpr int idleSeconds = 30;
constexpr int spinSeconds = 3;

struct Share {
    double cpu = 0;        // of one core
    double wakeUps = 0;    // per second
};

Share shareOver(pid_t pid, int64_t ns, const std::function<void(int64_t)>& meanwhile) {
    const ProcessAccount before = accountOf(pid);
    const int64_t start = nowNs();
    meanwhile(start + ns);
    const ProcessAccount after = accountOf(pid);
    const double elapsed = double(nowNs() - start);
    return {double(after.cpuNs - before.cpuNs) / elapsed,
            double(after.voluntarySwitches - before.voluntarySwitches) * 1e9 / elapsed};
}

// The input loop of a door that polls without sleeping.
void spin(int line) {
    pollfd fds[2] = {{line, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    char byte;
    for (;;) {
        if (poll(fds, 2, 0) > 0 && (fds[0].revents & POLLIN) && read(line, &byte, 1) < 0) return;
    }
}

Share spinningReference() {
    Pty line;
    const ForkedLoop spinning(spin, line.slave());
    usleep(200'000);
    return shareOver(spinning.pid(), spinSeconds * second, [](int64_t until) {
        while (nowNs() < until) usleep(10'000);
    });
}

}  // namespace

void measureIdle(const Setup& setup, Table& table) {
    MenuSession session(setup);
    DoorRun& run = session.run;
    const Share door = shareOver(run.pid(), idleSeconds * second, [&](int64_t until) {
        serveUntil({&run}, [&] { return nowNs() >= until; }, idleSeconds + 10, "the idle spell");
    });
    const Share spinning = spinningReference();
    table.add({"1 idle: CPU of a core, menu wait 30 s", percent(door.cpu, 4), "spinning loop " + percent(spinning.cpu, 1),
               fixed(door.cpu / spinning.cpu, 6) + " of spinning", "< 0.1% of a core", door.cpu < 0.001});
    // The door sleeps until its next timed check: the status refresh every
    // 30 seconds, here, where the spell is too short for the port re-opens
    // of a long idle spell.
    const double perMinute = door.wakeUps * 60;
    table.add({"1 idle: wake-ups per minute, menu wait", fixed(perMinute, 1),
               "spinning loop " + fixed(spinning.wakeUps * 60, 0) + " (preempted only)", "once a second 60", "<= 3",
               perMinute <= 3});
}

}  // namespace bench
