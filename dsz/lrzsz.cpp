#include "dsz/lrzsz.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string_view>
#include <thread>

#include "platform/program_start.h"
#include "dsz/progress.h"

namespace dsz {

namespace {

// The lrzsz program under way, for the signal handler: a driver that is
// told to end passes it on, so that nothing of it stays on the line, and
// itself goes on to put what arrived whole in place and to write its log.
volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t runningChildEndsOutright = 0;
volatile sig_atomic_t endRequested = 0;
constexpr int endRequests[] = {SIGTERM, SIGHUP, SIGINT};

void passOn(int signal) {
    endRequested = 1;
    if (runningChild > 0) kill(pid_t(runningChild), runningChildEndsOutright ? SIGKILL : signal);
}

// Files a receive has taken out of the folder it watches.
std::atomic<int64_t> filesTakenOut{0};

void passEndRequestsOn() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction pass {};
    pass.sa_handler = passOn;
    sigemptyset(&pass.sa_mask);
    for (int sig : endRequests) sigaction(sig, &pass, nullptr);
}

// Held from before the start until the child is known, so that none is lost
// in between; a held one is passed on once they are let through.
void holdEndRequests(bool held) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : endRequests) sigaddset(&set, sig);
    sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// How often the files of a receive are looked at.
constexpr int folderLookMs = 250;

// The regular files in `folder`: the one changed last, its bytes, and how
// many others there are.
void lookAt(platform::FileSystem& machine, const std::string& folder, ProgressReport& report) {
    std::chrono::system_clock::time_point latest{};
    std::string file;
    int64_t bytes = 0;
    int64_t files = 0;
    for (const platform::FolderEntry& entry : machine.list(folder)) {
        if (entry.kind != platform::FileFacts::Kind::regular) continue;
        ++files;
        const platform::FileFacts facts = machine.facts(folder + "/" + entry.name);
        if (file.empty() || facts.modified >= latest) {
            latest = facts.modified;
            file = entry.name;
            bytes = int64_t(facts.size);
        }
    }
    if (!file.empty()) report.reached(file, bytes, files - 1 + filesTakenOut);
}

// lrzsz's standard error, to its end, and the files of `folder` (empty:
// none) as they grow.
void reportFrom(platform::FileSystem& files, int messages, std::string folder) {
    ProgressReport report;
    char chunk[4096];
    for (;;) {
        const auto due = report.due();
        int waitMs = folder.empty() ? -1 : folderLookMs;
        if (due != ProgressReport::Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - ProgressReport::Clock::now());
            const int dueMs = int(std::max<int64_t>(0, left.count()));
            waitMs = waitMs < 0 ? dueMs : std::min(waitMs, dueMs);
        }
        pollfd p{messages, POLLIN, 0};
        if (poll(&p, 1, waitMs) < 0 && errno != EINTR) break;
        if (p.revents != 0) {
            const ssize_t n = read(messages, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            report.take(std::string_view(chunk, size_t(n)));
        }
        if (!folder.empty()) lookAt(files, folder, report);
        report.sayWhenDue();
    }
    if (!folder.empty()) lookAt(files, folder, report);
    report.finish();
    close(messages);
}

// Reads the standard error of the program under way.
std::thread reporter;

}  // namespace

StartedLrzsz startLrzszReadingItsMessages(const std::vector<std::string>& argv, const std::string& workingFolder,
                                          int input, int output, WhenToldToEnd whenTold) {
    passEndRequestsOn();
    int messages[2];
    if (pipe2(messages, O_CLOEXEC) != 0) return {};
    platform::ProgramStart start{argv, {}, {}, workingFolder, {}};
    if (input != STDIN_FILENO) start.descriptors.push_back({input, STDIN_FILENO});
    if (output != STDOUT_FILENO) start.descriptors.push_back({output, STDOUT_FILENO});
    start.descriptors.push_back({messages[1], STDERR_FILENO});
    holdEndRequests(true);
    const pid_t child = platform::startProgram(start).child;
    runningChild = child > 0 ? child : 0;
    runningChildEndsOutright = whenTold == WhenToldToEnd::killOutright;
    holdEndRequests(false);
    close(messages[1]);
    if (child < 0) {
        close(messages[0]);
        return {};
    }
    return {child, messages[0]};
}

pid_t startLrzsz(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& workingFolder,
                 int input, int output) {
    const StartedLrzsz started =
        startLrzszReadingItsMessages(argv, workingFolder, input, output, WhenToldToEnd::killOutright);
    if (started.child < 0) return -1;
    reporter = std::thread(reportFrom, std::ref(files), started.messages, workingFolder);
    return started.child;
}

int waitForLrzsz(pid_t child) {
    const int status = child < 0 ? platform::cannotStartStatus : platform::waitForProgram(child);
    if (reporter.joinable()) reporter.join();
    runningChild = 0;
    return status;
}

bool endWasRequested() { return endRequested != 0; }

void countFileTakenOut() { ++filesTakenOut; }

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
    writeAll(STDOUT_FILENO, abort.data(), abort.size());
}

bool writeAll(int fd, const char* bytes, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = write(fd, bytes + sent, size - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

}  // namespace dsz
