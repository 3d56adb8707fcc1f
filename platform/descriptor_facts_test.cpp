/*
 * Checks the descriptor and path queries against real kernel objects: a pipe, a socket pair,
 * pseudo-terminals, /dev/null and scratch files. Descriptors the tests open are handed to Opened,
 * whose destructor closes them however the test body is left, a failed ASSERT included. The path
 * query for a terminal is compared with what descriptorFacts says of an open descriptor of the
 * same device.
 */
#include "platform/descriptor_facts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/fake/scratch_directory.h"
#include "platform/pseudo_terminal_for_tests.h"

namespace platform {
namespace {

using Kind = DescriptorFacts::Kind;

// Descriptors a test opens, closed at its end.
class Opened {
public:
    ~Opened() {
        for (int fd : fds_) close(fd);
    }
    // EXPECT_GE lets the test go on after a failed open; the -1 is then stored as well, and
    // closing it merely fails.
    int keep(int fd) {
        EXPECT_GE(fd, 0);
        fds_.push_back(fd);
        return fd;
    }

private:
    std::vector<int> fds_;
};

TEST(DescriptorFacts, EveryKindOfDescriptorABbsCanHandOverIsToldApart) {
    testing::ScratchDirectory scratch;
    testing::PseudoTerminal pty;
    Opened opened;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    opened.keep(pipeEnds[0]);
    opened.keep(pipeEnds[1]);
    int socketEnds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);
    opened.keep(socketEnds[0]);
    opened.keep(socketEnds[1]);
    const std::string file = (scratch.path() / "DOOR32.SYS").string();
    const int terminal = opened.keep(open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY));
    const int device = opened.keep(open("/dev/null", O_RDWR));
    const int regular = opened.keep(open(file.c_str(), O_RDWR | O_CREAT, 0600));
    // The kernel hands out the lowest free number, so opening anything between the close below and
    // the loop could bring this number back to life and spoil the closed case.
    const int closed = dup(device);
    close(closed);  // a number that was a descriptor a moment ago

    const struct {
        const char* what;
        int fd;
        Kind kind;
    } cases[] = {
        {"a socket", socketEnds[0], Kind::socket},
        {"a terminal", terminal, Kind::terminal},
        {"a pipe", pipeEnds[1], Kind::pipe},
        {"a device that is no terminal", device, Kind::device},
        {"a file", regular, Kind::file},
        {"a closed descriptor", closed, Kind::closed},
        {"no descriptor at all", -1, Kind::closed},
    };
    for (const auto& c : cases) {
        const DescriptorFacts facts = descriptorFacts(c.fd);
        EXPECT_EQ(facts.kind, c.kind) << c.what;
        if (c.kind != Kind::terminal) {
            EXPECT_EQ(facts.terminal, 0u) << c.what;
        }
    }
}

TEST(DescriptorFacts, ATerminalIsTheDeviceItsPathNames) {
    testing::PseudoTerminal pty;
    testing::PseudoTerminal other;
    Opened opened;
    const int fd = opened.keep(open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY));
    const uint64_t terminal = descriptorFacts(fd).terminal;
    EXPECT_NE(terminal, 0u);
    EXPECT_EQ(terminalDeviceAt(pty.slavePath()), terminal);
    // A lookup that gave one nonzero value for every terminal would pass the line above but not
    // this one.
    EXPECT_NE(terminalDeviceAt(other.slavePath()), terminal);
    // Neither a file nor a missing path nor none is a terminal.
    EXPECT_EQ(terminalDeviceAt("/etc/passwd"), 0u);
    EXPECT_EQ(terminalDeviceAt("/no/such/device"), 0u);
    EXPECT_EQ(terminalDeviceAt(""), 0u);
}

TEST(DescriptorFacts, ADeviceThatCannotBeOpenedGivesTheSystemsReason) {
    testing::ScratchDirectory scratch;
    const std::string readOnly = (scratch.path() / "ttyS9").string();
    Opened opened;
    // The mode binds later opens only, so creating the file for writing succeeds although 0400
    // grants no write permission.
    opened.keep(open(readOnly.c_str(), O_WRONLY | O_CREAT, 0400));
    EXPECT_EQ(readWriteRefusal("/dev/null"), 0);
    EXPECT_EQ(readWriteRefusal("/no/such/device"), ENOENT);
    // root may write a file of mode 0400; everyone else is refused.
    EXPECT_EQ(readWriteRefusal(readOnly), geteuid() == 0 ? 0 : EACCES);
}

}  // namespace
}  // namespace platform
