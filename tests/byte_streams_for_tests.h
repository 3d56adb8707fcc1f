#pragma once
// Bytes to and from non-blocking descriptors, and random contents: what the
// end-to-end tests and the benchmarks of the real programs both move.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

namespace e2e {

inline void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Everything readable now (`most` bytes at most), without waiting; `closed`
// is set at the end of input or an error.
inline std::string readAvailable(int fd, bool* closed = nullptr, size_t most = size_t(-1)) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < most) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
        if (n > 0) {
            bytes.append(buffer, size_t(n));
            continue;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            if (closed) *closed = true;
        }
        return bytes;
    }
    return bytes;
}

// Bytes waiting to be written to a non-blocking descriptor.
struct Outgoing {
    int fd = -1;
    std::string pending;
    void flush() {
        while (!pending.empty()) {
            const ssize_t n = write(fd, pending.data(), pending.size());
            if (n <= 0) return;
            pending.erase(0, size_t(n));
        }
    }
};

inline std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = char(generator() & 0xFF);
    return bytes;
}

}  // namespace e2e
