#pragma once
// Pseudo-terminals and child processes with chosen descriptors, folder and
// environment: how the end-to-end tests and the benchmarks run the real
// programs and their peers.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/byte_streams_for_tests.h"

namespace e2e {

namespace fs = std::filesystem;

// A pseudo-terminal. The test keeps the slave open as well, so that the
// master never reads EIO while the door has not opened it yet.
class Pty {
public:
    Pty() {
        // Close-on-exec: a child gets a line only by its path or as its
        // standard input and output, never by inheritance.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
        slavePath_ = ptsname(master_);
        slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) throw std::runtime_error("no pty slave " + slavePath_);
        setNonBlocking(master_);
    }
    ~Pty() {
        close(master_);
        close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

    // The far side goes away, as a modem does when the carrier drops.
    void hangUp() {
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

struct Launch {
    std::vector<std::string> argv;
    fs::path folder;                              // working folder; empty: this one
    int input = -1, output = -1;                  // standard input and output
    std::string controllingTerminal;              // empty: none
    fs::path errorLog;                            // standard error
    std::vector<std::pair<int, int>> inherited;   // descriptors left open for the program: {ours, as}
    std::map<std::string, std::optional<std::string>> environment;  // nothing: unset
    // The largest file the program may write (RLIMIT_FSIZE); writes beyond it
    // fail with EFBIG, as SIGXFSZ is ignored, unless fileSizeSignal leaves
    // the signal as the system has it: then such a write ends a program that
    // does not ignore the signal itself.
    std::optional<rlim_t> fileSizeLimit;
    bool fileSizeSignal = false;
    // The user and group the program runs as (the test must be root).
    std::optional<std::pair<uid_t, gid_t>> user;
};

// The environment the program starts with: this process's own, with the
// launch's settings applied.
inline std::vector<std::string> environmentFor(const Launch& how) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : how.environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

// The program's file, looked up on PATH as execvp would.
inline std::string programPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= folders.size();) {
        const size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return program;
}

class Process {
public:
    // Everything the child needs is made before the fork: the tests fork
    // from many threads at once, and a child that allocated could wait for
    // ever on an allocator lock another thread held at the fork.
    explicit Process(const Launch& how) {
        const std::string program = programPath(how.argv.at(0));
        std::vector<char*> args;
        for (const std::string& word : how.argv) args.push_back(const_cast<char*>(word.c_str()));
        args.push_back(nullptr);
        const std::vector<std::string> environment = environmentFor(how);
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        std::vector<std::pair<int, int>> inherited(how.inherited.size());

        pid_ = fork();
        if (pid_ != 0) return;
        if (!how.controllingTerminal.empty()) {
            setsid();
            const int tty = open(how.controllingTerminal.c_str(), O_RDWR);
            if (tty < 0) _exit(126);
            close(tty);
        }
        const int err = open(how.errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (how.input >= 0) dup2(how.input, 0);
        if (how.output >= 0) dup2(how.output, 1);
        if (err >= 0) dup2(err, 2);
        // Out of the way first, so that no target number overwrites a source.
        for (size_t i = 0; i < inherited.size(); ++i) {
            inherited[i] = {fcntl(how.inherited[i].first, F_DUPFD, 256), how.inherited[i].second};
        }
        for (const auto& [high, as] : inherited) dup2(high, as);
        for (int fd = 3; fd < 512; ++fd) {
            bool keep = false;
            for (const auto& [high, as] : inherited) keep = keep || fd == as;
            if (!keep) close(fd);
        }
        if (!how.folder.empty() && chdir(how.folder.c_str()) != 0) _exit(126);
        signal(SIGPIPE, SIG_DFL);
        if (how.fileSizeLimit) {
            const rlimit limit{*how.fileSizeLimit, *how.fileSizeLimit};
            signal(SIGXFSZ, how.fileSizeSignal ? SIG_DFL : SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (how.user && (setgroups(0, nullptr) != 0 || setgid(how.user->second) != 0 || setuid(how.user->first) != 0)) {
            _exit(126);
        }
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    ~Process() {
        if (running()) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = decode(status);
        return !status_;
    }
    int wait() {
        if (!status_) {
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = decode(status);
        }
        return *status_;
    }
    void stop() { kill(pid_, SIGKILL); }
    void sendSignal(int number) { kill(pid_, number); }
    pid_t pid() const { return pid_; }
    std::optional<int> status() const { return status_; }

private:
    static int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace e2e
