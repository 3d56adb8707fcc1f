#include "platform/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/failure.h"

namespace platform {

namespace {

constexpr int cannotStart = 127;
constexpr int16_t outOfMemory = 7;
constexpr int16_t fileNotFound = 53;

// A child starts with the dispositions a program expects: the door ignores
// SIGPIPE and may catch others, and lrzsz relies on SIGPIPE to notice a
// vanished peer on a socket.
void resetSignalsForChild() {
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) {
        std::signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void execOrDie(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(cannotStart);
}

// The exit status as a shell would report it: 128 + signal for a kill.
int waitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return cannotStart;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return cannotStart;
}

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

int ProcessRunner::run(const std::vector<std::string>& argv, int lineFd) {
    if (argv.empty() || argv[0].empty()) return cannotStart;
    const pid_t child = fork();
    if (child < 0) return cannotStart;
    if (child == 0) {
        resetSignalsForChild();
        if (lineFd >= 0) {
            if (dup2(lineFd, STDIN_FILENO) < 0 || dup2(lineFd, STDOUT_FILENO) < 0) _exit(cannotStart);
            if (lineFd > STDERR_FILENO) close(lineFd);
        }
        execOrDie(argv);
    }
    return waitForChild(child);
}

void ProcessRunner::runShell() {
    if (consoleFd_ < 0) return;
    const char* shell = std::getenv("SHELL");
    const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
    KeyboardSignalsIgnored whileTheShellRuns;
    // A shell that exits 127 may just have run a missing command; only this
    // pipe, closed by a successful exec, tells that no shell started at all.
    int startReport[2];
    if (pipe2(startReport, O_CLOEXEC) != 0) throw Failure{outOfMemory};
    const pid_t child = fork();
    if (child < 0) {
        close(startReport[0]);
        close(startReport[1]);
        throw Failure{outOfMemory};
    }
    if (child == 0) {
        resetSignalsForChild();
        if (consoleFd_ != STDIN_FILENO) {
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(consoleFd_, fd);
        }
        execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        const char failed = 1;
        (void)!write(startReport[1], &failed, 1);
        _exit(cannotStart);
    }
    close(startReport[1]);
    char failed = 0;
    ssize_t got;
    while ((got = read(startReport[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    close(startReport[0]);
    waitForChild(child);
    if (got > 0) throw Failure{fileNotFound};
}

}  // namespace platform
