#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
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
int shellStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return cannotStart;
}

int waitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return cannotStart;
    }
    return shellStatus(status);
}

// How long a program asked to end may take to tidy up (a driver moves the
// files that arrived whole, writes its log) before it is killed.
constexpr int stopGraceMs = 5000;
// What one look at a program's standard error takes at most, so that a
// program that never stops talking cannot hold the door in the reading.
constexpr size_t messagesPerLook = 64 * 1024;

// A child of start(): its standard error arrives on a pipe and its end is
// signalled on a process descriptor, both for the door's waits.
class ChildProgram : public RunningProgram {
public:
    explicit ChildProgram(int status) : status_(status) {}
    ChildProgram(pid_t pid, int messages)
        : pid_(pid), messages_(messages), end_(int(syscall(SYS_pidfd_open, pid, 0))) {}
    ~ChildProgram() override {
        if (!status_) stop();
        for (int fd : {messages_, end_}) {
            if (fd >= 0) close(fd);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    std::string takeMessages() override {
        std::string said;
        char chunk[4096];
        while (messages_ >= 0 && said.size() < messagesPerLook) {
            const ssize_t n = read(messages_, chunk, sizeof chunk);
            if (n > 0) {
                said.append(chunk, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // Once every writer has gone there is nothing more to wait for.
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    close(messages_);
                    messages_ = -1;
                }
                break;
            }
        }
        return said;
    }

    std::optional<int> exitStatus() override {
        if (status_) return status_;
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            status_ = shellStatus(status);
        } else if (ended < 0 && errno != EINTR) {
            status_ = cannotStart;
        }
        return status_;
    }

    int stop() override {
        if (exitStatus()) return *status_;
        kill(pid_, SIGTERM);
        if (!endsWithin(stopGraceMs)) {
            kill(pid_, SIGKILL);
            status_ = waitForChild(pid_);
        }
        return *status_;
    }

    int messageDescriptor() const override { return messages_; }
    int endDescriptor() const override { return status_ ? -1 : end_; }

private:
    bool endsWithin(int ms) {
        if (end_ >= 0) {
            pollfd p{end_, POLLIN, 0};
            while (poll(&p, 1, ms) < 0 && errno == EINTR) {
            }
        } else {
            // A kernel without process descriptors: look now and then.
            for (int waited = 0; waited < ms && !exitStatus(); waited += 50) usleep(50'000);
        }
        return exitStatus().has_value();
    }

    pid_t pid_ = -1;
    int messages_ = -1;
    int end_ = -1;
    std::optional<int> status_;
};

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

std::unique_ptr<RunningProgram> ProcessRunner::start(const std::vector<std::string>& argv, int lineFd) {
    if (argv.empty() || argv[0].empty()) return std::make_unique<ChildProgram>(cannotStart);
    int messages[2];
    if (pipe2(messages, O_CLOEXEC) != 0) return std::make_unique<ChildProgram>(cannotStart);
    const pid_t child = fork();
    if (child < 0) {
        close(messages[0]);
        close(messages[1]);
        return std::make_unique<ChildProgram>(cannotStart);
    }
    if (child == 0) {
        resetSignalsForChild();
        if (lineFd >= 0) {
            if (dup2(lineFd, STDIN_FILENO) < 0 || dup2(lineFd, STDOUT_FILENO) < 0) _exit(cannotStart);
        }
        if (dup2(messages[1], STDERR_FILENO) < 0) _exit(cannotStart);
        if (lineFd > STDERR_FILENO) close(lineFd);
        execOrDie(argv);
    }
    close(messages[1]);
    fcntl(messages[0], F_SETFL, O_NONBLOCK);
    return std::make_unique<ChildProgram>(child, messages[0]);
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
