#include "platform/process_runner.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/program_start.h"

namespace platform {

namespace {

constexpr int16_t outOfMemory = 7;
constexpr int16_t fileNotFound = 53;

// Keyboard signals belong to the child while it runs in the foreground,
// as with system().
class KeyboardSignalsIgnored {
public:
    KeyboardSignalsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~KeyboardSignalsIgnored() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
    KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

}  // namespace

int ProcessRunner::run(const std::vector<std::string>& argv, int lineFd, const EnvironmentChanges& environment) {
    ProgramStart start{argv, {}, {}, "", environment};
    if (lineFd >= 0) {
        start.descriptors = {{lineFd, STDIN_FILENO}, {lineFd, STDOUT_FILENO}};
        if (lineFd > STDERR_FILENO) start.closed = {lineFd};
    }
    return runProgram(start);
}

void ProcessRunner::runShell() {
    if (consoleFd_ < 0) return;
    const char* shell = std::getenv("SHELL");
    const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
    KeyboardSignalsIgnored whileTheShellRuns;
    ProgramStart start{{program}, {}, {}, "", {}};
    if (consoleFd_ != STDIN_FILENO) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) start.descriptors.push_back({consoleFd_, fd});
    }
    // A shell that exits 127 may just have run a missing command; only the
    // start itself tells that no shell started at all.
    const Started started = startProgram(start);
    if (started.child < 0) throw Failure{started.error == ENOMEM || started.error == EAGAIN ? outOfMemory : fileNotFound};
    waitForProgram(started.child);
}

}  // namespace platform
