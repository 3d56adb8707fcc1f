#pragma once
// The whole platform faked for tests: one fake clock shared by a fake line, a
// fake terminal under a real Console (so its screen model can be read), a
// waiter that jumps the clock to the next arrival, and recording DOS and
// runner services.
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_services.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_line.h"
#include "platform/fake/fake_terminal.h"
#include "platform/runner.h"
#include "platform/services.h"
#include "platform/waiter.h"

namespace platform {

class FakeDos : public DosServices {
public:
    int16_t major = 5;
    int16_t minor = 0;
    void version(int16_t& maj, int16_t& min) override {
        maj = major;
        min = minor;
    }
    void storeExitCode(uint8_t code) override { code_ = code; }
    uint8_t storedExitCode() const override { return code_; }

private:
    uint8_t code_ = 0;
};

class FakeRunner : public Runner {
public:
    std::vector<std::vector<std::string>> commands;  // every command run
    EnvironmentChanges environment;                 // what the last one got on top of the door's
    int shells = 0;
    int exitStatus = 0;
    std::function<int(const std::vector<std::string>&)> behaviour;  // optional
    std::function<void()> duringShell;                              // optional: what the sysop does in the shell

    int run(const std::vector<std::string>& argv, int, const EnvironmentChanges& changes = {}) override {
        commands.push_back(argv);
        environment = changes;
        return behaviour ? behaviour(argv) : exitStatus;
    }
    void runShell() override {
        ++shells;
        if (duringShell) duringShell();
    }
};

class FakeWaiter : public Waiter {
public:
    FakeWaiter(FakeClock& clock, FakeLine& line, FakeTerminal& terminal)
        : clock_(clock), line_(line), terminal_(terminal) {}

    int waits = 0;  // how often the door waited

    void waitForInput(std::chrono::milliseconds limit) override {
        ++waits;
        const int64_t now = clock_.milliseconds();
        int64_t until = now + limit.count();
        // A change of the time of day wakes the door as the real waiter's
        // clock-change timer does.
        for (int64_t at : {line_.nextEventAt(), terminal_.nextEventAt(), clock_.nextTimeOfDayStepAt()}) {
            if (at >= 0 && at < until) until = at;
        }
        if (until > now) clock_.setMilliseconds(until);
    }

private:
    FakeClock& clock_;
    FakeLine& line_;
    FakeTerminal& terminal_;
};

struct FakePlatform {
    FakeClock clock;
    FakeLine line{clock};
    FakeTerminal terminal{clock};
    Console console{&terminal};
    FakeDos dos;
    FakeRunner runner;
    FakeWaiter waiter{clock, line, terminal};
    Services services{clock, line, console, dos, runner, waiter};
};

}  // namespace platform
