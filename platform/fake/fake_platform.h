#pragma once
// The whole platform faked for tests: one fake clock shared by a fake line, a
// fake terminal under a real Console (so its screen model can be read), a
// waiter that jumps the clock to the next arrival, and recording DOS and
// runner services; files and an environment in memory (FakePlatform) or the
// machine's own (FakePlatformOnRealFiles).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/dos_services.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_line.h"
#include "platform/fake/fake_terminal.h"
#include "platform/real_environment.h"
#include "platform/real_file_system.h"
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

// What a fake program does while it runs: messages it writes on its
// standard error at given times after its start, then its end.
struct FakeProgramScript {
    struct Message {
        int64_t afterMs;
        std::string text;
    };
    std::vector<Message> messages;
    int64_t endsAfterMs = 0;  // -1: runs until it is stopped
    int exitStatus = 0;
    int stoppedStatus = 128 + 15;  // what it ends with when stopped
};

class FakeRunningProgram : public RunningProgram {
public:
    // `stops` counts the stops, when given.
    FakeRunningProgram(FakeClock& clock, FakeProgramScript script, int* stops = nullptr)
        : clock_(clock), script_(std::move(script)), startedAt_(clock.milliseconds()), stops_(stops) {}

    std::string takeMessages() override {
        std::string said;
        const std::vector<FakeProgramScript::Message>& all = script_.messages;
        while (next_ < all.size() && startedAt_ + all[next_].afterMs <= ended(clock_.milliseconds())) {
            said += all[next_++].text;
        }
        return said;
    }
    std::optional<int> exitStatus() override {
        if (stopped_) return script_.stoppedStatus;
        if (endsAt() >= 0 && clock_.milliseconds() >= endsAt()) return script_.exitStatus;
        return std::nullopt;
    }
    int stop() override {
        if (!exitStatus()) {
            stopped_ = true;
            if (stops_) ++*stops_;
        }
        return *exitStatus();
    }
    int messageDescriptor() const override { return -1; }
    int endDescriptor() const override { return -1; }

    // The next fake time at which it says something or ends; -1 when never.
    int64_t nextEventAt() const {
        if (stopped_) return -1;
        if (next_ < script_.messages.size()) {
            const int64_t at = startedAt_ + script_.messages[next_].afterMs;
            if (endsAt() < 0 || at <= endsAt()) return at;
        }
        return endsAt();
    }

private:
    int64_t endsAt() const { return script_.endsAfterMs < 0 ? -1 : startedAt_ + script_.endsAfterMs; }
    // Nothing is said after the end.
    int64_t ended(int64_t now) const { return endsAt() >= 0 && now > endsAt() ? endsAt() : now; }

    FakeClock& clock_;
    FakeProgramScript script_;
    int64_t startedAt_;
    int* stops_;
    size_t next_ = 0;
    bool stopped_ = false;
};

class FakeRunner : public Runner {
public:
    explicit FakeRunner(FakeClock& clock) : clock_(clock) {}

    std::vector<std::vector<std::string>> commands;  // every command run
    EnvironmentChanges environment;                 // what the last one got on top of the door's
    int shells = 0;
    int exitStatus = 0;
    std::function<int(const std::vector<std::string>&)> behaviour;  // optional: runs at the start, gives the status
    std::function<FakeProgramScript(const std::vector<std::string>&)> script;  // optional, instead
    std::function<void()> duringShell;  // optional: what the sysop does in the shell
    int stops = 0;                      // programs the door stopped before their end

    std::unique_ptr<RunningProgram> start(const std::vector<std::string>& argv, int,
                                          const EnvironmentChanges& changes = {}) override {
        commands.push_back(argv);
        environment = changes;
        FakeProgramScript what;
        if (script) {
            what = script(argv);
        } else {
            what.exitStatus = behaviour ? behaviour(argv) : exitStatus;
        }
        return std::make_unique<FakeRunningProgram>(clock_, std::move(what), &stops);
    }
    void runShell() override {
        ++shells;
        if (duringShell) duringShell();
    }

private:
    FakeClock& clock_;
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
    void waitForProgram(const RunningProgram& program, std::chrono::milliseconds limit) override {
        ++waits;
        const int64_t now = clock_.milliseconds();
        int64_t until = now + limit.count();
        const auto* fake = dynamic_cast<const FakeRunningProgram*>(&program);
        for (int64_t at : {fake ? fake->nextEventAt() : -1, terminal_.nextEventAt(), clock_.nextTimeOfDayStepAt()}) {
            if (at >= 0 && at < until) until = at;
        }
        if (until > now) clock_.setMilliseconds(until);
    }
    bool waitForConsole(std::chrono::milliseconds limit) override {
        ++waits;
        const int64_t now = clock_.milliseconds();
        int64_t until = now + limit.count();
        if (const int64_t at = terminal_.nextEventAt(); at >= 0 && at < until) until = at;
        if (until > now) clock_.setMilliseconds(until);
        return true;
    }

private:
    FakeClock& clock_;
    FakeLine& line_;
    FakeTerminal& terminal_;
};

// What every fake platform fakes, whatever files it works on.
struct FakeDevices {
    FakeDevices() = default;
    FakeDevices(const FakeDevices&) = delete;
    FakeDevices& operator=(const FakeDevices&) = delete;

    FakeClock clock;
    FakeLine line{clock};
    FakeTerminal terminal{clock};
    Console console{&terminal};
    FakeDos dos;
    FakeRunner runner{clock};
    FakeWaiter waiter{clock, line, terminal};
};

// The whole platform faked, files and environment in memory.
struct FakePlatform : FakeDevices {
    FakePlatform() : own_(std::in_place), files(own_->files), environment(own_->environment) {}
    // On another platform's files and environment, so that several doors of
    // one test share them.
    FakePlatform(FakeFileSystem& shared, FakeEnvironment& sharedEnvironment)
        : files(shared), environment(sharedEnvironment) {}

private:
    struct InMemory {
        FakeFileSystem files;
        FakeEnvironment environment;
    };
    std::optional<InMemory> own_;  // none while the files are another's

public:
    FakeFileSystem& files;
    FakeEnvironment& environment;
    Services services{clock, line, console, dos, runner, waiter, files, environment};
};

// The devices faked, on the machine's own files and the process's
// environment: for tests of what only the system shows (real folders, a
// real BBS's node, locks between processes).
struct FakePlatformOnRealFiles : FakeDevices {
    RealFileSystem files;
    RealEnvironment environment;
    Services services{clock, line, console, dos, runner, waiter, files, environment};
};

}  // namespace platform
