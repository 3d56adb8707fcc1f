#include "tolvex/dsz/lrzsz.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <string_view>

#include "tolvex/dsz/progress.h"

namespace dsz {

namespace {

// The lrzsz program under way, for the signal handler: a driver that is
// told to end passes it on, so that nothing of it stays on the line.
volatile sig_atomic_t runningChild = 0;

void passOn(int signal) {
    if (runningChild > 0) kill(pid_t(runningChild), signal);
}

// While lrzsz runs, the door's (or the BBS's) request to end reaches it; dsz
// itself goes on to put what arrived whole in place and to write its log.
class SignalsPassedOn {
public:
    SignalsPassedOn() {
        struct sigaction pass {};
        pass.sa_handler = passOn;
        sigemptyset(&pass.sa_mask);
        for (size_t i = 0; i < std::size(signals_); ++i) sigaction(signals_[i], &pass, &old_[i]);
    }
    ~SignalsPassedOn() {
        for (size_t i = 0; i < std::size(signals_); ++i) sigaction(signals_[i], &old_[i], nullptr);
    }
    // Held from before the fork until the child is known, so that none is
    // lost in between; a held one is passed on once they are let through.
    static void hold(bool held) {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : signals_) sigaddset(&set, sig);
        sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

private:
    static constexpr int signals_[] = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction old_[std::size(signals_)] {};
};

int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

// lrzsz's standard error, to its end.
void reportFrom(int messages) {
    ProgressReport report;
    char chunk[4096];
    for (;;) {
        const auto due = report.due();
        int waitMs = -1;
        if (due != ProgressReport::Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - ProgressReport::Clock::now());
            waitMs = int(std::max<int64_t>(0, left.count()));
        }
        pollfd p{messages, POLLIN, 0};
        if (poll(&p, 1, waitMs) < 0 && errno != EINTR) break;
        if (p.revents != 0) {
            const ssize_t n = read(messages, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            report.take(std::string_view(chunk, size_t(n)));
        }
        report.sayWhenDue();
    }
    report.finish();
}

}  // namespace

int runLrzsz(const std::vector<std::string>& argv, const std::string& workingFolder) {
    int messages[2];
    if (pipe2(messages, O_CLOEXEC) != 0) return 127;
    SignalsPassedOn whileItRuns;
    SignalsPassedOn::hold(true);
    const pid_t child = fork();
    if (child < 0) {
        SignalsPassedOn::hold(false);
        close(messages[0]);
        close(messages[1]);
        return 127;
    }
    if (child == 0) {
        for (int sig : {SIGPIPE, SIGTERM, SIGHUP, SIGINT}) std::signal(sig, SIG_DFL);
        SignalsPassedOn::hold(false);
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
        if (dup2(messages[1], STDERR_FILENO) < 0) _exit(127);
        std::vector<char*> args;
        for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    runningChild = child;
    SignalsPassedOn::hold(false);
    close(messages[1]);
    reportFrom(messages[0]);
    close(messages[0]);
    const int status = waitFor(child);
    runningChild = 0;
    return status;
}

void makeLineBlocking() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

long lineRate() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return 0;
    struct Rate {
        speed_t code;
        long bps;
    };
    static constexpr Rate rates[] = {{B300, 300},       {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                                     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                                     {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    const speed_t speed = cfgetospeed(&mode);
    for (const Rate& r : rates) {
        if (r.code == speed) return r.bps;
    }
    return 0;
}

bool lineHungUp() {
    pollfd line{STDIN_FILENO, POLLIN, 0};
    return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void cancelTransfer() {
    const std::string abort = std::string(10, '\x18') + std::string(10, '\b');
    for (size_t sent = 0; sent < abort.size();) {
        const ssize_t n = write(STDOUT_FILENO, abort.data() + sent, abort.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += size_t(n);
    }
}

}  // namespace dsz
