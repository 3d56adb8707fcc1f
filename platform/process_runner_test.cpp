#include "platform/process_runner.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {
namespace {

// Both ends of a connection standing in for the caller's line.
struct LinePair {
    LinePair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~LinePair() {
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
    }
    std::string readAll() {
        close(fds[1]);
        fds[1] = -1;
        std::string all;
        char buffer[256];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) all.append(buffer, size_t(n));
        return all;
    }
    int fds[2] = {-1, -1};
};

// Runs argv to its end, as the door's driver runs: its exit status, and what
// it said on its standard error in `said`.
int runToEnd(Runner& runner, const std::vector<std::string>& argv, int lineFd, std::string* said = nullptr,
             const EnvironmentChanges& environment = {}) {
    std::unique_ptr<RunningProgram> program = runner.start(argv, lineFd, environment);
    std::string messages;
    while (!program->exitStatus()) {
        pollfd fds[2] = {{program->messageDescriptor(), POLLIN, 0}, {program->endDescriptor(), POLLIN, 0}};
        poll(fds, 2, 1000);
        messages += program->takeMessages();
    }
    messages += program->takeMessages();
    if (said) *said = messages;
    return *program->exitStatus();
}

TEST(ProcessRunner, ReportsExitStatusSignalAndProgramsThatCannotStart) {
    ProcessRunner runner;
    const struct {
        std::vector<std::string> argv;
        int status;
    } cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"/no/such/program"}, 127},
        {{"no-such-program-on-path"}, 127},
        {{""}, 127},
        {{}, 127},
    };
    for (const auto& c : cases) EXPECT_EQ(runToEnd(runner, c.argv, -1), c.status) << (c.argv.empty() ? "" : c.argv[0]);
}

TEST(ProcessRunner, WordsReachTheProgramUntouchedByAnyShell) {
    ProcessRunner runner;
    LinePair line;
    EXPECT_EQ(runToEnd(runner, {"printf", "%s|", "a;b", "$(echo x)", "*", "C:\\OUT\\714b010A.*"}, line.fds[1]), 0);
    EXPECT_EQ(line.readAll(), "a;b|$(echo x)|*|C:\\OUT\\714b010A.*|");
}

TEST(ProcessRunner, TheLineIsStandardInputAndOutput) {
    ProcessRunner runner;
    LinePair line;
    ASSERT_EQ(write(line.fds[0], "ATZ\n", 4), 4);
    EXPECT_EQ(runToEnd(runner, {"sh", "-c", "read word; echo \"got $word\""}, line.fds[1]), 0);
    EXPECT_EQ(line.readAll(), "got ATZ\n");
}

TEST(ProcessRunner, TheProgramGetsTheEnvironmentChangesOnTopOfTheDoors) {
    ProcessRunner runner;
    LinePair line;
    setenv("TOLVEX_RUNNER_LOG", "the BBS's", 1);
    EXPECT_EQ(runToEnd(runner, {"sh", "-c", "printf '%s' \"$TOLVEX_RUNNER_LOG\""}, line.fds[1], nullptr,
                       {{"TOLVEX_RUNNER_LOG", "this run's"}}),
              0);
    EXPECT_EQ(line.readAll(), "this run's");
    EXPECT_STREQ(std::getenv("TOLVEX_RUNNER_LOG"), "the BBS's");
    unsetenv("TOLVEX_RUNNER_LOG");
}

TEST(ProcessRunner, AChildGetsTheDefaultSigpipeEvenWhenTheDoorIgnoresIt) {
    ProcessRunner runner;
    LinePair line;
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    close(line.fds[0]);
    line.fds[0] = -1;
    // Writing to a connection whose far end is gone kills the writer as a
    // program expects, instead of leaving it looping on EPIPE.
    EXPECT_EQ(runToEnd(runner, {"sh", "-c", "while :; do echo x; done"}, line.fds[1]), 128 + SIGPIPE);
    sigaction(SIGPIPE, &old, nullptr);
}

// What the program says on its standard error comes to the door, never to
// the door's own standard error, the sysop's terminal.
TEST(ProcessRunner, StandardErrorComesToTheDoor) {
    ProcessRunner runner;
    LinePair line;
    std::string said;
    EXPECT_EQ(runToEnd(runner, {"sh", "-c", "echo on the line; echo 'rz: big\033]0;OWNED\007' >&2"}, line.fds[1],
                       &said),
              0);
    EXPECT_EQ(said, "rz: big\x1b]0;OWNED\a\n");
    EXPECT_EQ(line.readAll(), "on the line\n");
}

// A program the door stops is asked first, so that it can tidy up, and killed
// when it will not go.
TEST(ProcessRunner, AStoppedProgramEndsWhetherItListensOrNot) {
    ProcessRunner runner;
    const struct {
        std::string script;
        int status;
    } cases[] = {
        {"trap 'echo tidied >&2; exit 3' TERM; echo ready >&2; while :; do sleep 1; done", 3},
        {"trap '' TERM; echo ready >&2; while :; do sleep 1; done", 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        std::unique_ptr<RunningProgram> program = runner.start({"sh", "-c", c.script}, -1);
        // Stopped once it is under way, with its handler in place.
        std::string said;
        while (said.find("ready") == std::string::npos) {
            pollfd p{program->messageDescriptor(), POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 10'000), 1);
            said += program->takeMessages();
        }
        EXPECT_FALSE(program->exitStatus());
        EXPECT_EQ(program->stop(), c.status);
        EXPECT_EQ(program->exitStatus(), c.status);
    }
}

TEST(ProcessRunner, TheShellRunsOnTheConsoleAndNowhereWithoutOne) {
    char folder[] = "/tmp/runner-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shell = std::string(folder) + "/shell";
    const std::string marker = std::string(folder) + "/ran";
    FILE* script = fopen(shell.c_str(), "w");
    ASSERT_NE(script, nullptr);
    fprintf(script, "#!/bin/sh\nread word\necho \"shell got $word\"\ntouch %s\n", marker.c_str());
    fclose(script);
    chmod(shell.c_str(), 0755);
    const char* oldShell = getenv("SHELL");
    const std::string savedShell = oldShell ? oldShell : "";
    setenv("SHELL", shell.c_str(), 1);

    ProcessRunner(-1).runShell();
    EXPECT_NE(access(marker.c_str(), F_OK), 0);

    LinePair console;
    ASSERT_EQ(write(console.fds[0], "dir\n", 4), 4);
    ProcessRunner(console.fds[1]).runShell();
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    EXPECT_EQ(console.readAll(), "shell got dir\n");

    // A shell that is not there fails; one that ends with 127 ran.
    LinePair another;
    setenv("SHELL", (std::string(folder) + "/no-such-shell").c_str(), 1);
    try {
        ProcessRunner(another.fds[1]).runShell();
        ADD_FAILURE() << "a missing shell passed for started";
    } catch (const Failure& f) {
        EXPECT_EQ(f.code, 53);
    }
    setenv("SHELL", shell.c_str(), 1);
    FILE* failing = fopen(shell.c_str(), "w");
    ASSERT_NE(failing, nullptr);
    fprintf(failing, "#!/bin/sh\nexit 127\n");
    fclose(failing);
    EXPECT_NO_THROW(ProcessRunner(another.fds[1]).runShell());

    if (oldShell) {
        setenv("SHELL", savedShell.c_str(), 1);
    } else {
        unsetenv("SHELL");
    }
    unlink(shell.c_str());
    unlink(marker.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace platform
