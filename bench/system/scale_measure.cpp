// Two hundred remote sessions waiting at once, each on its own line and
// console: what they cost together while they wait in the menu, what memory
// each holds, and the echo in chat while a byte goes to each in turn.
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "bench/system/measures.h"

namespace bench {

namespace {

// The table's titles and the waiters' label spell out 200 as plain text, so they have to change
// together with this number.
constexpr int sessions = 200;
constexpr int idleSeconds = 30;
// Each round sends echoLetters[round], so this may not exceed the letters held there. Ten rounds
// over 200 sessions give 2000 echoes, of which about 20 lie above the 99th percentile.
constexpr int echoRounds = 10;
constexpr int smallestPrograms = 10;

// Runs as the whole life of a forked child and never returns. Input on the descriptor would end
// each poll at once and raise the wake-up rate, so the line has to stay quiet for the
// once-a-second rate to hold.
void waitOnceASecond(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) poll(&p, 1, 1000);
}

// What the same number of the least a waiting door can be costs: processes
// that wake once a second from poll on a descriptor of their own.
double onceASecondWaiters() {
    std::vector<std::unique_ptr<Pty>> lines;
    std::vector<std::unique_ptr<ForkedLoop>> waiters;
    for (int i = 0; i < sessions; ++i) {
        lines.push_back(std::make_unique<Pty>());
        waiters.push_back(std::make_unique<ForkedLoop>(waitOnceASecond, lines.back()->slave()));
    }
    // Half a second lets the children get through fork and start-up, so that cost falls before the
    // first reading.
    usleep(500'000);
    std::vector<ProcessAccount> before;
    for (const auto& waiter : waiters) before.push_back(accountOf(waiter->pid()));
    const int64_t start = nowNs();
    sleep(10);
    int64_t cpuNs = 0;
    for (size_t i = 0; i < waiters.size(); ++i) cpuNs += accountOf(waiters[i]->pid()).cpuNs - before[i].cpuNs;
    // CPU time of all waiters together over wall time gives a share of one core: 0.1 s of CPU in
    // 10 s is 0.01.
    return double(cpuNs) / double(nowNs() - start);
}

// The memory of the smallest program of the system's own: sleep.
ProcessAccount smallestProgram() {
    // All ten stay alive until the function returns. PSS divides shared pages among the processes
    // that map them, so measuring them one at a time would give another figure.
    std::vector<std::unique_ptr<Process>> programs;
    for (int i = 0; i < smallestPrograms; ++i) programs.push_back(std::make_unique<Process>(launchOf({"sleep", "60"})));
    usleep(300'000);
    ProcessAccount total;
    for (const auto& program : programs) {
        const ProcessAccount one = accountOf(program->pid());
        total.rssKb += one.rssKb;
        total.pssKb += one.pssKb;
    }
    total.rssKb /= smallestPrograms;
    total.pssKb /= smallestPrograms;
    return total;
}

std::string megabytes(int64_t kb) { return fixed(double(kb) / 1024, 2) + " MB"; }

}  // namespace

void measureScale(const Setup& setup, Table& table) {
    Scratch scratch;
    std::vector<std::unique_ptr<DoorRun>> owned;
    // Plain pointers into owned, valid only until owned is cleared below.
    std::vector<DoorRun*> runs;
    for (int i = 0; i < sessions; ++i) {
        const Node node = copyNode(setup, doorSysNode, scratch.path() / ("node" + std::to_string(i)));
        owned.push_back(std::make_unique<DoorRun>(setup, node));
        runs.push_back(owned.back().get());
    }
    bringToMenu(runs, 120);

    std::vector<ProcessAccount> before;
    for (DoorRun* run : runs) before.push_back(accountOf(run->pid()));
    const int64_t start = nowNs();
    serveUntil(runs, [&] { return nowNs() - start >= int64_t(idleSeconds) * 1'000'000'000; }, idleSeconds + 10,
               "the idle spell");
    int64_t cpuNs = 0, rssKb = 0, pssKb = 0, wakeUps = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const ProcessAccount after = accountOf(runs[i]->pid());
        cpuNs += after.cpuNs - before[i].cpuNs;
        wakeUps += after.voluntarySwitches - before[i].voluntarySwitches;
        rssKb += after.rssKb;
        pssKb += after.pssKb;
    }
    const double elapsed = double(nowNs() - start);
    const double share = double(cpuNs) / elapsed;
    const double rssMb = double(rssKb) / sessions / 1024;

    // Chat opens only after the idle figures are taken, so its traffic adds nothing to CPU,
    // wake-ups or memory.
    openChat(runs, 60);
    std::vector<double> echoes;
    for (int round = 0; round < echoRounds; ++round) {
        for (DoorRun* run : runs) echoes.push_back(double(echoOnce(*run, echoLetters[round])));
    }
    const double p99 = percentile(echoes, 0.99);
    // Ending the sessions here keeps their load out of the two comparison runs; the pointers in
    // runs must not be used after this.
    owned.clear();
    const double waiters = onceASecondWaiters();
    const ProcessAccount smallest = smallestProgram();

    table.add({"4 scale: 200 waiting, CPU of a core", percent(share, 3),
               "200 bare once-a-second waiters " + percent(waiters, 3), fixed(share / waiters, 1) + "x bare waiters",
               "< 5% of a core", share < 0.05});
    // For example, 6000 voluntary switches in 30 s over 200 sessions come to 1.00 a second each.
    table.add({"4 scale: wake-ups per second, each session", fixed(double(wakeUps) * 1e9 / elapsed / sessions, 2),
               "bare waiter 1", "", "", true});
    table.add({"4 scale: memory per session, RSS", megabytes(rssKb / sessions),
               "sleep(1) " + megabytes(smallest.rssKb), fixed(rssMb, 2) + " MB", "< 4 MB", rssMb < 4});
    table.add({"4 scale: memory per session, PSS", megabytes(pssKb / sessions), "sleep(1) " + megabytes(smallest.pssKb),
               "", "", true});
    table.add({"4 scale: echo p99, a byte to each in turn", microseconds(p99),
               "median " + microseconds(percentile(echoes, 0.5)), fixed(p99 / 1e6, 2) + " ms", "< 20 ms", p99 < 20e6});
}

}  // namespace bench
