// The caller's line on a socket the BBS left open for the door: a TCP
// connection on loopback, as a telnet BBS hands it over, with and without
// telnet spoken on it.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "platform/failure.h"
#include "platform/fd_line.h"
#include "platform/line_for_tests.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::allByteValues;
using testing::readable;
using testing::receiveOnLine;

const std::string IAC = "\xff", WILL = "\xfb", DO = "\xfd", DONT = "\xfe", BINARY = "\x00"s;

// The test holds both ends: the BBS's, which the door gets, and the
// caller's.
struct Connection : testing::LoopbackConnection {
    void send(const std::string& bytes) const {
        ASSERT_EQ(::send(caller, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // What reaches the caller, until `count` bytes or a quiet moment.
    std::string receive(size_t count) const {
        std::string got;
        char chunk[65536];
        while (got.size() < count && readable(caller)) {
            const ssize_t n = ::recv(caller, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            got.append(chunk, size_t(n));
        }
        return got;
    }
    // The caller goes, with a reset rather than an orderly close.
    void reset() {
        const linger abrupt{1, 0};
        setsockopt(caller, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        close(caller);
        caller = -1;
    }
};

void openInherited(FdLine& line, int descriptor, bool telnet) {
    int16_t handle = int16_t(descriptor);
    line.useTelnet(telnet);
    line.openPort({.port = 1, .driver = PortDriver::inherited, .descriptor = handle, .flowControl = 3});
}

// A transfer begins with the caller's agreement to BINARY on its way.
int beginTransfer(FdLine& line, const Connection& connection) {
    connection.send(IAC + DO + BINARY + IAC + WILL + BINARY);
    return line.beginChildUse();
}

TEST(SocketLine, CarriesEveryByteAndLeavesTheSocketToTheBbs) {
    Connection connection;
    const int flagsBefore = fcntl(connection.bbs, F_GETFL);
    const std::string bytes = allByteValues();
    {
        FdLine line;
        openInherited(line, connection.bbs, false);
        ASSERT_TRUE(line.isOpen());
        line.sendText(bytes);
        EXPECT_TRUE(connection.receive(bytes.size()) == bytes);
        connection.send(bytes);
        EXPECT_TRUE(receiveOnLine(line, bytes.size()) == bytes);
        // There is no DTR on a socket; dropping it hangs nothing up.
        EXPECT_FALSE(line.hangsUpByDtr());
        line.setDtr(false);
        line.setDtr(true);
        EXPECT_FALSE(line.noCarrier());
        EXPECT_FALSE(line.carrierEventRaised());
        line.closePort();
    }
    EXPECT_EQ(fcntl(connection.bbs, F_GETFL), flagsBefore);
    ASSERT_EQ(::send(connection.bbs, "back at the BBS", 15, MSG_NOSIGNAL), 15);
    EXPECT_EQ(connection.receive(15), "back at the BBS");
}

TEST(SocketLine, TheCallerClosingOrResettingIsALostCarrier) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "end of file");
        Connection connection;
        FdLine line;
        openInherited(line, connection.bbs, false);
        connection.send("bye");
        EXPECT_EQ(receiveOnLine(line, 3), "bye");
        if (reset) {
            connection.reset();
        } else {
            shutdown(connection.caller, SHUT_WR);
        }
        ASSERT_TRUE(readable(connection.bbs));
        EXPECT_FALSE(line.inputWaiting());
        EXPECT_TRUE(line.noCarrier());
        EXPECT_TRUE(line.carrierEventRaised());
        line.sendText("anyone?");  // no SIGPIPE death
    }
}

TEST(SocketLine, ADescriptorThatIsNoOpenStreamIsDeviceUnavailable) {
    const std::string file = ::testing::TempDir() + "inherited-file";
    const int regular = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    int closed = dup(regular);
    ::close(closed);
    for (const int descriptor : {regular, closed, -1}) {
        SCOPED_TRACE(descriptor);
        FdLine line;
        int16_t code = 0;
        try {
            openInherited(line, descriptor, true);
        } catch (const Failure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(code, 68);
        EXPECT_FALSE(line.isOpen());
    }
    ::close(regular);
}

TEST(TelnetLine, EscapesBothWaysAndAnswersNegotiationsAsItReads) {
    Connection connection;
    FdLine line;
    openInherited(line, connection.bbs, true);

    line.sendText("A\xff" "B");
    EXPECT_EQ(connection.receive(4), "A\xff\xff" "B");
    connection.send(IAC + WILL + "\x18" + "x" + IAC);
    connection.send(IAC + "\r\0y"s);
    EXPECT_EQ(receiveOnLine(line, 4), "x\xff\ry");
    EXPECT_EQ(connection.receive(3), IAC + DONT + "\x18");
}

// A terminal between the BBS and the door means the BBS speaks telnet itself.
TEST(TelnetLine, OnlyASocketSpeaksTelnet) {
    testing::PseudoTerminal pty;
    const int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    {
        FdLine line;
        openInherited(line, slave, true);
        line.sendText("\xff");
        EXPECT_EQ(pty.receive(2), "\xff");
        EXPECT_EQ(line.beginChildUse(), slave);
        line.endChildUse();
    }
    ::close(slave);
}

// The driver on the far end of the relay: what it writes reaches the caller
// escaped, what the caller sends reaches it whole, and its last bytes still
// go out after it ended.
TEST(TelnetLine, ATransferGoesThroughTheRelayByteForByte) {
    Connection connection;
    FdLine line;
    openInherited(line, connection.bbs, true);
    const int driver = beginTransfer(line, connection);
    ASSERT_GE(driver, 0);
    EXPECT_NE(driver, connection.bbs);
    EXPECT_EQ(connection.receive(6), IAC + WILL + BINARY + IAC + DO + BINARY);

    std::mt19937 random(3);
    std::string file = allByteValues() + std::string(100'000, '\xff') + "\r\0\r\n"s;
    for (int i = 0; i < 300'000; ++i) file += char(random() & 0xff);
    std::string wire;
    for (char c : file) wire += c == '\xff' ? "\xff\xff" : std::string(1, c);

    std::string reachedCaller;
    std::thread caller([&] { reachedCaller = connection.receive(wire.size()); });
    std::thread driverWrites([&] {
        for (size_t at = 0; at < file.size();) {
            const ssize_t n = ::write(driver, file.data() + at, file.size() - at);
            if (n <= 0) return;
            at += size_t(n);
        }
    });
    // The caller answers in pieces that cut escapes in two.
    std::string reachedDriver;
    std::thread driverReads([&] {
        char chunk[65536];
        while (reachedDriver.size() < file.size()) {
            const ssize_t n = ::read(driver, chunk, sizeof chunk);
            if (n <= 0) return;
            reachedDriver.append(chunk, size_t(n));
        }
    });
    for (size_t at = 0; at < wire.size();) {
        const size_t piece = 1 + random() % 5000;
        connection.send(wire.substr(at, piece));
        at += piece;
    }
    driverReads.join();
    driverWrites.join();
    line.endChildUse();
    caller.join();

    EXPECT_EQ(reachedDriver.size(), file.size());
    EXPECT_TRUE(reachedDriver == file);
    EXPECT_EQ(reachedCaller.size(), wire.size());
    EXPECT_TRUE(reachedCaller == wire);
    EXPECT_FALSE(line.noCarrier());
    // Back to the door's own text: a line end is CR again.
    connection.send("ok\r\n");
    EXPECT_EQ(receiveOnLine(line, 3), "ok\r");
}

// The port closed and opened again on the same connection, as the idle
// re-open does: BINARY stays agreed, so the next transfer asks nothing and
// waits for no answer. Another connection is asked afresh.
TEST(TelnetLine, AReopenOfTheSameConnectionKeepsBinaryAgreed) {
    Connection connection, another;
    FdLine line;
    openInherited(line, connection.bbs, true);
    ASSERT_GE(beginTransfer(line, connection), 0);
    EXPECT_EQ(connection.receive(6), IAC + WILL + BINARY + IAC + DO + BINARY);
    line.endChildUse();

    line.closePort();
    openInherited(line, connection.bbs, true);
    EXPECT_GE(line.beginChildUse(), 0);
    EXPECT_FALSE(readable(connection.caller, 0)) << "BINARY asked for again";
    line.endChildUse();
    connection.send("ok\r\n");
    EXPECT_EQ(receiveOnLine(line, 3), "ok\r");

    line.closePort();
    openInherited(line, another.bbs, true);
    another.send(IAC + DO + BINARY + IAC + WILL + BINARY);
    line.beginChildUse();
    EXPECT_EQ(another.receive(6), IAC + WILL + BINARY + IAC + DO + BINARY);
    line.endChildUse();
}

// A caller that never reads and keeps turning BINARY off and on is owed an
// answer for every request. The relay stops reading it once the answers it
// holds reach their bound, so the caller's sending stalls after a few
// kernel buffers' worth instead of the door's memory taking all it sends.
TEST(TelnetLine, ACallerThatNeverReadsCannotFillTheRelayWithAnswers) {
    Connection connection;
    FdLine line;
    openInherited(line, connection.bbs, true);
    const int driver = beginTransfer(line, connection);
    ASSERT_GE(driver, 0);
    const int callerFlags = fcntl(connection.caller, F_GETFL);
    fcntl(connection.caller, F_SETFL, callerFlags | O_NONBLOCK);

    std::string toggles;
    while (toggles.size() < 60'000) toggles += IAC + DONT + BINARY + IAC + DO + BINARY;
    constexpr size_t giveUpAt = size_t(96) << 20;
    size_t sent = 0;
    for (int quietTurns = 0; sent < giveUpAt && quietTurns < 20;) {
        const ssize_t n = ::send(connection.caller, toggles.data(), toggles.size(), MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            quietTurns = 0;
        } else {
            // A full window: give the relay a moment to take more if it would.
            pollfd p{connection.caller, POLLOUT, 0};
            if (poll(&p, 1, 50) == 0) ++quietTurns;
        }
    }
    EXPECT_LT(sent, size_t(48) << 20) << "bytes the relay took from a caller that never reads";
    fcntl(connection.caller, F_SETFL, callerFlags);
    connection.reset();
    line.endChildUse();
    EXPECT_TRUE(line.noCarrier());
}

TEST(TelnetLine, ACallerLostDuringATransferEndsTheDriversInputAndTheCarrier) {
    Connection connection;
    FdLine line;
    openInherited(line, connection.bbs, true);
    const int driver = beginTransfer(line, connection);
    ASSERT_GE(driver, 0);

    connection.reset();

    ASSERT_TRUE(readable(driver));
    char byte;
    EXPECT_EQ(::read(driver, &byte, 1), 0);
    line.endChildUse();
    EXPECT_TRUE(line.noCarrier());
}

}  // namespace
}  // namespace platform
