#pragma once
// What the line tests share: every byte value, what the door's side of a
// line receives, and a TCP connection on loopback as a telnet BBS holds one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/line.h"
#include "platform/pseudo_terminal_for_tests.h"

namespace platform::testing {

inline std::string allByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

// Everything the door's side of the line receives, up to `count` bytes.
inline std::string receiveOnLine(Line& line, size_t count) {
    std::string got;
    while (got.size() < count) {
        if (line.inputWaiting()) {
            got += char(line.readByte());
        } else if (!readable(line.pollDescriptor())) {
            break;
        }
    }
    return got;
}

// Both ends of a TCP connection on loopback: the BBS's, which the door
// gets, and the caller's.
struct LoopbackConnection {
    int bbs = -1;
    int caller = -1;
    LoopbackConnection() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        bbs = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
    }
    ~LoopbackConnection() {
        for (int fd : {bbs, caller}) {
            if (fd >= 0) close(fd);
        }
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
};

}  // namespace platform::testing
