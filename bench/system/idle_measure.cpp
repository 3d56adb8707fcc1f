// A remote session waiting in the menu for 126 seconds, by its own
// accounting, beside a loop that spins over two descriptors the way a DOS
// door polled. The spell takes in both windows of a long idle spell in
// which the door closes and re-opens its port (at 50 to 55 and 110 to 115
// idle seconds, each re-open followed by two seconds of waiting), so the
// wake-ups are counted in all and outside those windows.
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/system/measures.h"

namespace bench {

namespace {

constexpr int64_t second = 1'000'000'000;
constexpr int idleSeconds = 127;
constexpr int spinSeconds = 3;
// The re-open windows in seconds since the menu came, with room for the
// whole seconds of the door's clock and the last re-open's wait.
struct Spell {
    double from;
    double to;
};
constexpr Spell reopenWindows[] = {{48.5, 59.0}, {108.5, 119.0}};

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
    const int64_t menu = nowNs();
    // The door's accounting at each end of the spells in and out of the
    // windows, from its first second at the menu on: the wait it begins as
    // it has drawn the menu is no wake-up of the idle spell.
    serveUntil({&run}, [&] { return nowNs() >= menu + second; }, 10, "the menu's first second");
    std::vector<std::pair<double, ProcessAccount>> marks = {{1.0, accountOf(run.pid())}};
    for (const double at : {reopenWindows[0].from, reopenWindows[0].to, reopenWindows[1].from,
                            reopenWindows[1].to, double(idleSeconds)}) {
        const int64_t until = menu + int64_t(at * 1e9);
        serveUntil({&run}, [&] { return nowNs() >= until; }, idleSeconds + 10, "the idle spell");
        marks.emplace_back(double(nowNs() - menu) / 1e9, accountOf(run.pid()));
    }
    if (!run.running()) throw std::runtime_error("the door ended in the idle spell");
    double outsideSeconds = 0;
    int64_t outsideWakeUps = 0;
    for (size_t i = 0; i + 1 < marks.size(); i += 2) {
        outsideSeconds += marks[i + 1].first - marks[i].first;
        outsideWakeUps += marks[i + 1].second.voluntarySwitches - marks[i].second.voluntarySwitches;
    }
    const double seconds = marks.back().first - marks.front().first;
    const double cpu = double(marks.back().second.cpuNs - marks.front().second.cpuNs) / (seconds * 1e9);
    const int64_t wakeUps = marks.back().second.voluntarySwitches - marks.front().second.voluntarySwitches;
    const Share spinning = spinningReference();
    table.add({"1 idle: CPU of a core, menu wait " + fixed(seconds, 0) + " s", percent(cpu, 4),
               "spinning loop " + percent(spinning.cpu, 1), fixed(cpu / spinning.cpu, 6) + " of spinning",
               "< 0.1% of a core", cpu < 0.001});
    const double perMinute = double(wakeUps) * 60 / seconds;
    table.add({"1 idle: wake-ups per minute in all, menu wait " + fixed(seconds, 0) + " s",
               fixed(perMinute, 1) + " (" + std::to_string(wakeUps) + " in " + fixed(seconds, 0) + " s)",
               "spinning loop " + fixed(spinning.wakeUps * 60, 0) + " (preempted only)", "once a second 60", "",
               true});
    // Beyond the re-opens: the wake-ups outside their windows, per minute of
    // the time outside them.
    const double beyond = double(outsideWakeUps) * 60 / outsideSeconds;
    Figure f{"1 idle: wake-ups per minute beyond the port re-opens",
             fixed(beyond, 1) + " (" + std::to_string(outsideWakeUps) + " in " + fixed(outsideSeconds, 0) +
                 " s outside the windows; " + std::to_string(wakeUps - outsideWakeUps) + " in the windows)",
             "once a second 60", fixed(beyond, 1), "<= 3", beyond <= 3};
    if (!f.met) f.reason = fixed(beyond, 1) + " wake-ups a minute outside the re-open windows";
    table.add(f);
}

}  // namespace bench
