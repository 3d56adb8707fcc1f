#include "tolvex/dsz/lrzsz.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_start.h"

namespace dsz {

int runLrzsz(const std::vector<std::string>& argv, const std::string& workingFolder) {
    return platform::runProgram({argv, {}, {}, workingFolder, {}});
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
