#pragma once
// A serial device opened for the direct driver: non-blocking, never the
// controlling terminal, in raw byte mode while the door holds it, and given
// back with the settings the BBS left on it.
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace platform {

// The device of port n: the path in COMn when set, else /dev/ttyS<n-1>.
std::string serialDevicePath(const Environment& environment, int16_t port);

class SerialDevice {
public:
    // A device that cannot be opened, or is not a terminal, is a Failure 68.
    // Speed 0 keeps the speed and character format; flow control 3 turns on
    // RTS/CTS and XON/XOFF.
    SerialDevice(const std::string& path, int32_t speed, int16_t flowControl);
    // Restores the settings and closes, without dropping DTR.
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    int descriptor() const { return fd_; }
    // Puts the door's own settings and non-blocking mode back, for example
    // after a child process used the line.
    void reapplyOwnSettings();
    // Blocking mode for a child process that expects it.
    void makeBlocking();

private:
    int fd_;
    termios saved_{};
    termios own_{};
};

}  // namespace platform
