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
#include "platform/program_start.h"

namespace platform {

namespace {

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

// The exit status as a shell would report it: 128 + signal for a kill.
int shellStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return cannotStartStatus;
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
            status_ = cannotStartStatus;
        }
        return status_;
    }

    int stop() override {
        if (exitStatus()) return *status_;
        kill(pid_, SIGTERM);
        if (!endsWithin(stopGraceMs)) {
            kill(pid_, SIGKILL);
            status_ = waitForProgram(pid_);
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

}  // namespace

std::unique_ptr<RunningProgram> ProcessRunner::start(const std::vector<std::string>& argv, int lineFd,
                                                     const EnvironmentChanges& environment) {
    int messages[2];
    if (pipe2(messages, O_CLOEXEC) != 0) return std::make_unique<ChildProgram>(cannotStartStatus);
    ProgramStart start{argv, {}, {}, "", environment};
    if (lineFd >= 0) start.descriptors = {{lineFd, STDIN_FILENO}, {lineFd, STDOUT_FILENO}};
    start.descriptors.push_back({messages[1], STDERR_FILENO});
    if (lineFd > STDERR_FILENO) start.closed = {lineFd};
    const Started started = startProgram(start);
    close(messages[1]);
    if (started.child < 0) {
        close(messages[0]);
        return std::make_unique<ChildProgram>(cannotStartStatus);
    }
    fcntl(messages[0], F_SETFL, O_NONBLOCK);
    return std::make_unique<ChildProgram>(started.child, messages[0]);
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
    if (started.child < 0) {
        throw Failure{started.error == ENOMEM || started.error == EAGAIN ? error::outOfMemory : error::fileNotFound};
    }
    waitForProgram(started.child);
}

}  // namespace platform
