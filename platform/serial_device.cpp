/*
 * Opens a serial line the BBS has already set up, runs it with raw settings of the door's own and
 * gives the saved ones back on destruction. The constructor keeps both sets, so the door's can be
 * put back after another program has used the line.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/raw_bytes.h"

namespace platform {
namespace {

// Only 3 turns on flow control, RTS/CTS and XON/XOFF together; any other value clears both,
// whatever the BBS had set.
void setFlowControl(termios& t, int16_t flowControl) {
    if (flowControl == 3) {
        t.c_cflag |= CRTSCTS;
        t.c_iflag |= IXON | IXOFF;
    } else {
        t.c_cflag &= ~tcflag_t(CRTSCTS);
        t.c_iflag &= ~tcflag_t(IXON | IXOFF);
    }
}

speed_t speedCode(int32_t speed) {
    struct Rate {
        int32_t bps;
        speed_t code;
    };
    static constexpr Rate rates[] = {{300, B300},       {1200, B1200},     {2400, B2400},
                                     {4800, B4800},     {9600, B9600},     {19200, B19200},
                                     {38400, B38400},   {57600, B57600},   {115200, B115200},
                                     {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const Rate& r : rates) {
        if (r.bps == speed) return r.code;
    }
    return B0;
}

// The flag belongs to the open file description, so it also changes for duplicated and inherited
// descriptors.
void setNonBlocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

}  // namespace

// Port 3 looks up COM3 and falls back to /dev/ttyS2, as the system counts from 0.
std::string serialDevicePath(const Environment& environment, int16_t port) {
    const std::string path = valueOr(environment, "COM" + std::to_string(port));
    return path.empty() ? "/dev/ttyS" + std::to_string(port - 1) : path;
}

SerialDevice::SerialDevice(const std::string& path, int32_t speed, int16_t flowControl)
    : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) throw failureOn(error::deviceUnavailable, path, errno);
    if (tcgetattr(fd_, &saved_) != 0) {
        // Saved first, since close may overwrite errno; the destructor does not run when a
        // constructor throws.
        const int error = errno;
        close(fd_);
        throw failureOn(error::deviceUnavailable, path, error);
    }
    own_ = saved_;
    makeRawBytes(own_);
    setFlowControl(own_, flowControl);
    // Closing must never hang up: the BBS keeps the caller after the door.
    own_.c_cflag &= ~tcflag_t(HUPCL);
    // An unlisted speed keeps the line's current one; setting B0 would hang up.
    if (const speed_t code = speedCode(speed); code != B0) cfsetspeed(&own_, code);
    tcsetattr(fd_, TCSANOW, &own_);
}

SerialDevice::~SerialDevice() {
    // The BBS's settings come back, except hang-up-on-close: if the door
    // happens to hold the last descriptor, closing it must not drop DTR.
    termios restored = saved_;
    restored.c_cflag &= ~tcflag_t(HUPCL);
    tcsetattr(fd_, TCSANOW, &restored);
    close(fd_);
}

void SerialDevice::reapplyOwnSettings() {
    tcsetattr(fd_, TCSANOW, &own_);
    setNonBlocking(fd_, true);
}

// Lasts until reapplyOwnSettings makes the line non-blocking again.
void SerialDevice::makeBlocking() { setNonBlocking(fd_, false); }

}  // namespace platform
