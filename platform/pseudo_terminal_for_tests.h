#pragma once
// A pseudo-terminal pair for line tests: the test holds the master (the
// caller's modem), the door opens the slave by path as its serial device.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform::testing {

// Long enough never to cut a working test short; only a broken line waits
// this long, and then the test fails instead of hanging.
inline constexpr int patienceMs = 10'000;

inline bool readable(int fd, int ms = patienceMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

class PseudoTerminal {
public:
    PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        grantpt(master_);
        unlockpt(master_);
        slavePath_ = ptsname(master_);
    }
    ~PseudoTerminal() { hangUp(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    void send(const std::string& bytes) const {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    // Up to `count` bytes, waiting for each as long as a working line needs.
    std::string receive(size_t count) const {
        std::string got;
        char chunk[4096];
        while (got.size() < count && readable(master_)) {
            const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - got.size()));
            if (n <= 0) break;
            got.append(chunk, size_t(n));
        }
        return got;
    }
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_;
    std::string slavePath_;
};

}  // namespace platform::testing
