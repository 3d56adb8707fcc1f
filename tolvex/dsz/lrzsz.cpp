/*
 * Starts an lrzsz program, waits for it, and tends the line it shares with this process on
 * standard input and output. The child id from startLrzsz goes to waitForLrzsz, which turns the
 * negative id of a failed start into an exit status, so callers need no separate branch.
 */
#include "tolvex/dsz/lrzsz.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_start.h"

namespace dsz {

pid_t startLrzsz(const std::vector<std::string>& argv, const std::string& workingFolder, int input, int output) {
    platform::ProgramStart start{argv, {}, {}, workingFolder, {}};
    if (input != STDIN_FILENO) start.descriptors.push_back({input, STDIN_FILENO});
    if (output != STDOUT_FILENO) start.descriptors.push_back({output, STDOUT_FILENO});
    return platform::startProgram(start).child;
}

int waitForLrzsz(pid_t child) { return child < 0 ? platform::cannotStartStatus : platform::waitForProgram(child); }

void makeLineBlocking() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        const int flags = fcntl(fd, F_GETFL);
        // The flag belongs to the open file description, so clearing it here also clears it for
        // other processes sharing that description.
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
    // A speed outside the table gives 0, the same answer as no terminal.
    return 0;
}

bool lineHungUp() {
    pollfd line{STDIN_FILENO, POLLIN, 0};
    // The zero timeout looks without waiting, and poll reports these three conditions even though
    // only POLLIN is asked for.
    return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void cancelTransfer() {
    const std::string abort = std::string(10, '\x18') + std::string(10, '\b');
    writeAll(STDOUT_FILENO, abort.data(), abort.size());
}

bool writeAll(int fd, const char* bytes, size_t size) {
    for (size_t sent = 0; sent < size;) {
        // write may take only part of the bytes; the next round goes on from there.
        const ssize_t n = write(fd, bytes + sent, size - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

}  // namespace dsz
