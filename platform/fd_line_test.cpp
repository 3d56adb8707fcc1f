#include "platform/fd_line.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/line_for_tests.h"
#include "platform/pseudo_terminal_for_tests.h"
#include "platform/real_environment.h"

namespace platform {
namespace {

using testing::PseudoTerminal;
using testing::allByteValues;
using testing::readable;
using testing::receiveOnLine;

constexpr int16_t noFlowControl = 0;
constexpr int16_t bothFlowControls = 3;

// The door's direct driver on port 1, whose device is a pseudo-terminal.
class DirectLine : public ::testing::Test {
protected:
    void SetUp() override { setenv("COM1", pty.slavePath().c_str(), 1); }
    void TearDown() override { unsetenv("COM1"); }

    void open(int16_t flowControl = noFlowControl) {
        line.openPort({.port = 1, .driver = PortDriver::direct, .flowControl = flowControl});
    }

    PseudoTerminal pty;
    FdLine line;
};

TEST_F(DirectLine, EveryByteValuePassesBothWaysUnchanged) {
    // Without XON/XOFF, which would take bytes 17 and 19 as flow control.
    open(noFlowControl);
    ASSERT_TRUE(line.isOpen());
    const std::string bytes = allByteValues();

    line.sendText(bytes);
    EXPECT_EQ(pty.receive(bytes.size()), bytes);

    pty.send(bytes);
    EXPECT_EQ(receiveOnLine(line, bytes.size()), bytes);
    EXPECT_FALSE(line.carrierEventRaised());
}

TEST_F(DirectLine, SendTextWaitsForAFullBufferToDrainAndDeliversEverything) {
    open();
    std::string big;
    for (int i = 0; i < 300'000; ++i) big += char('a' + i % 26);
    std::string received;
    std::thread caller([&] { received = pty.receive(big.size()); });
    line.sendText(big);
    caller.join();
    EXPECT_EQ(received.size(), big.size());
    EXPECT_TRUE(received == big);
    EXPECT_FALSE(line.carrierEventRaised());
}

TEST_F(DirectLine, RawWhileOpenAndTheBbsSettingsBackAfterCloseWithoutHangingUp) {
    // The BBS's own descriptor keeps the line, as it does while a door runs.
    const int bbs = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(bbs, 0);
    termios before{};
    tcgetattr(bbs, &before);
    ASSERT_TRUE(before.c_lflag & ICANON);

    open(bothFlowControls);
    termios during{};
    tcgetattr(bbs, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
    EXPECT_FALSE(during.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    EXPECT_FALSE(during.c_cflag & HUPCL);
    EXPECT_TRUE(during.c_cflag & CRTSCTS);
    EXPECT_TRUE((during.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
    EXPECT_EQ(during.c_cflag & CSIZE, before.c_cflag & CSIZE) << "speed 0 keeps the character format";
    EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));

    line.closePort();
    EXPECT_FALSE(line.isOpen());
    termios after{};
    tcgetattr(bbs, &after);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag & ~tcflag_t(HUPCL));

    // The caller is still there for the BBS, with its own output processing.
    ASSERT_EQ(::write(bbs, "back\n", 5), 5);
    EXPECT_EQ(pty.receive(6), "back\r\n");
    ::close(bbs);
}

TEST_F(DirectLine, FarSideHangingUpIsSeenByEveryCarrierTest) {
    struct Case {
        const char* name;
        std::function<bool(FdLine&)> lostCarrierSeen;  // true when it saw the loss
        bool raisesEvent;
    };
    const Case cases[] = {
        {"noCarrier", [](FdLine& l) { return l.noCarrier(); }, false},
        {"inputWaiting", [](FdLine& l) { return !l.inputWaiting() && l.carrierEventRaised(); }, true},
        {"sendText", [](FdLine& l) { l.sendText("are you there?"); return l.carrierEventRaised(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal modem;
        setenv("COM1", modem.slavePath().c_str(), 1);
        FdLine door;
        door.openPort({.port = 1, .driver = PortDriver::direct, .flowControl = noFlowControl});
        ASSERT_TRUE(door.isOpen());
        EXPECT_FALSE(door.noCarrier());
        EXPECT_FALSE(c.lostCarrierSeen(door)) << "before the hang-up";
        EXPECT_FALSE(door.carrierEventRaised());

        modem.hangUp();
        EXPECT_TRUE(c.lostCarrierSeen(door));
        EXPECT_EQ(door.carrierEventRaised(), c.raisesEvent);
        EXPECT_TRUE(door.noCarrier());
    }
}

TEST_F(DirectLine, SendTextHeldBackByAFullBufferStopsWhenTheCallerHangsUp) {
    open();
    // The caller reads nothing, then hangs up once the door has begun.
    std::thread caller([&] {
        readable(pty.master());
        pty.hangUp();
    });
    line.sendText(std::string(1 << 20, 'x'));
    caller.join();
    EXPECT_TRUE(line.carrierEventRaised());
    EXPECT_TRUE(line.noCarrier());
}

// What the caller's XOFF and XON do to the line, done at once rather than
// when the kernel gets round to reading the caller's byte.
void letOutputFlow(const PseudoTerminal& pty, bool flowing) {
    const int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_EQ(tcflow(slave, flowing ? TCOON : TCOOFF), 0);
    ::close(slave);
}

// One XOFF from the caller stops the output for good. The line waits a
// second at a time, asking the door's patience each time (the first
// question opens the hold); when the door has waited enough, the caller is
// as good as gone.
TEST_F(DirectLine, AnXoffThatNeverEndsLastsOnlyAsLongAsTheDoorsPatience) {
    open(bothFlowControls);
    std::vector<bool> questions;
    line.whileOutputHeld([&](bool holdBegan) {
        questions.push_back(holdBegan);
        return questions.size() < 3;
    });
    letOutputFlow(pty, false);
    line.sendText("Ready to recive your file(s) in 3 sec.");
    EXPECT_EQ(questions, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(line.carrierEventRaised());
    EXPECT_TRUE(line.noCarrier());
}

// Output that flows again after an XOFF goes out whole; a later hold is a
// new one.
TEST_F(DirectLine, AnXoffThatEndsLosesNothing) {
    open(bothFlowControls);
    std::vector<bool> questions;
    line.whileOutputHeld([&](bool holdBegan) {
        questions.push_back(holdBegan);
        if (questions.size() == 2) letOutputFlow(pty, true);
        return true;
    });
    for (int hold = 0; hold < 2; ++hold) {
        letOutputFlow(pty, false);
        line.sendText("go");
        EXPECT_EQ(pty.receive(2), "go");
        questions.clear();
    }
    EXPECT_FALSE(line.carrierEventRaised());
}

// A purge drops what the caller typed, never an XOFF among it: the kernel
// may not have looked at the XOFF yet when the purge comes, and the output
// must be held all the same. Each round has the XOFF arrive just before the
// purge; a mark sent after the purge is read once the kernel has taken all
// before it, so by then the XOFF is in force unless the purge threw it away.
TEST_F(DirectLine, AnXoffJustBeforeAPurgeStillHoldsTheOutput) {
    open(bothFlowControls);
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        pty.send("typed\x13");
        line.purgeInput();
        pty.send("!");
        ASSERT_EQ(receiveOnLine(line, 1), "!");
        errno = 0;
        EXPECT_EQ(::write(line.pollDescriptor(), "x", 1), -1) << "the output went out in round " << round;
        EXPECT_EQ(errno, EAGAIN);
        letOutputFlow(pty, true);
    }
    EXPECT_FALSE(line.carrierEventRaised());
}

TEST_F(DirectLine, ChildGetsABlockingLineAndTheDoorGetsItsOwnBackWithoutStaleInput) {
    open();
    const int fd = line.beginChildUse();
    ASSERT_EQ(fd, line.pollDescriptor());
    EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK);

    // A foreign driver leaves cooked mode and unread bytes behind.
    termios cooked{};
    tcgetattr(fd, &cooked);
    cooked.c_lflag |= ICANON | ECHO;
    tcsetattr(fd, TCSANOW, &cooked);
    tcflow(fd, TCOON);
    pty.send("left over\n");
    ASSERT_TRUE(readable(fd));

    line.endChildUse();
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    termios own{};
    tcgetattr(fd, &own);
    EXPECT_FALSE(own.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(line.inputWaiting());

    pty.send("\r");
    EXPECT_EQ(receiveOnLine(line, 1), "\r");
}

TEST_F(DirectLine, DtrOnAPseudoTerminalIsAcceptedAndHarmless) {
    open();
    // A port named by COMn is the serial port whatever its device: its
    // hang-up keeps the pauses around DTR.
    EXPECT_TRUE(line.hangsUpByDtr());
    line.setDtr(false);
    line.setDtr(true);
    EXPECT_FALSE(line.noCarrier());
    line.sendText("ATH1\r");
    EXPECT_EQ(pty.receive(5), "ATH1\r");
}

TEST(SerialLine, PortZeroOpensNothingAndTheKitStaysQuiet) {
    FdLine line;
    line.openPort({.port = 0, .driver = PortDriver::direct, .flowControl = bothFlowControls});
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.noCarrier());
    EXPECT_FALSE(line.inputWaiting());
    EXPECT_EQ(line.readByte(), 0);
    line.sendText("nobody");
    EXPECT_FALSE(line.carrierEventRaised());
    EXPECT_EQ(line.pollDescriptor(), -1);
}

// A session at the sysop's keyboard opens no port, yet the door may still
// run the protocol driver; the driver must not get the door's own standard
// input and output, which are the sysop's console.
TEST(SerialLine, WithNoPortOpenAChildGetsTheNullDevice) {
    FdLine line;
    const int childFd = line.beginChildUse();
    ASSERT_GE(childFd, 0);
    struct stat given {}, null {};
    ASSERT_EQ(fstat(childFd, &given), 0);
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_EQ(given.st_rdev, null.st_rdev);
    EXPECT_TRUE(S_ISCHR(given.st_mode));
    line.endChildUse();
    EXPECT_EQ(fcntl(childFd, F_GETFD), -1) << "closed again";
}

TEST(SerialLine, ADeviceThatCannotServeIsDeviceUnavailable) {
    for (const char* device : {"/nonexistent/ttyS9", "/dev/null"}) {
        SCOPED_TRACE(device);
        setenv("COM3", device, 1);
        FdLine line;
        try {
            line.openPort({.port = 3, .driver = PortDriver::direct, .flowControl = bothFlowControls});
            ADD_FAILURE() << "opened";
        } catch (const Failure& f) {
            EXPECT_EQ(f.code, 68);
        }
        EXPECT_FALSE(line.isOpen());
    }
    unsetenv("COM3");
}

TEST(SerialLine, DevicePathComesFromComNElseTheKernelsSerialPort) {
    unsetenv("COM2");
    EXPECT_EQ(serialDevicePath(platform::RealEnvironment(), 2), "/dev/ttyS1");
    setenv("COM2", "/dev/ttyUSB0", 1);
    EXPECT_EQ(serialDevicePath(platform::RealEnvironment(), 2), "/dev/ttyUSB0");
    unsetenv("COM2");
}

// Hang-up and termination signals, in a child process each, since once seen
// they stay seen for the process.
TEST(SerialLineDeathTest, HangUpAndTerminationSignalsCountAsCarrierLoss) {
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                PseudoTerminal modem;
                setenv("COM1", modem.slavePath().c_str(), 1);
                bool quietBefore = false;
                bool lostAfter = false;
                bool stillLostClosed = false;
                {
                    FdLine line;
                    line.openPort({.port = 1, .driver = PortDriver::direct, .flowControl = noFlowControl});
                    quietBefore = !line.noCarrier() && !line.carrierEventRaised();
                    raise(signal);
                    lostAfter = line.noCarrier() && line.carrierEventRaised();
                    line.closePort();
                    // A session without an open line is ended by it as well.
                    stillLostClosed = line.carrierEventRaised();
                }
                if (!quietBefore || !lostAfter || !stillLostClosed) _exit(1);
                // Once the kit is gone, the signal has its old meaning again.
                raise(signal);
                _exit(2);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// Standard input and output replaced for the length of a scope: the line a
// BBS hands over.
class HandedOverStreams {
public:
    HandedOverStreams(int in, int out) : savedIn_(dup(STDIN_FILENO)), savedOut_(dup(STDOUT_FILENO)) {
        fflush(stdout);
        place(in, STDIN_FILENO);
        place(out, STDOUT_FILENO);
    }
    ~HandedOverStreams() {
        dup2(savedIn_, STDIN_FILENO);
        dup2(savedOut_, STDOUT_FILENO);
        ::close(savedIn_);
        ::close(savedOut_);
    }
    HandedOverStreams(const HandedOverStreams&) = delete;
    HandedOverStreams& operator=(const HandedOverStreams&) = delete;

private:
    static void place(int fd, int target) {
        if (fd < 0) {
            ::close(target);
        } else {
            dup2(fd, target);
        }
    }
    int savedIn_;
    int savedOut_;
};

int16_t openHandedOver(FdLine& line) {
    return line.openPort({.port = 1, .driver = PortDriver::fossil, .flowControl = bothFlowControls}).value_or(-1);
}

// Two connected descriptors, closed at the end of the test. For a pipe,
// end[0] reads and end[1] writes.
struct Pair {
    int end[2] = {-1, -1};
    Pair() = default;
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair() {
        for (int fd : end) {
            if (fd >= 0) ::close(fd);
        }
    }
    void close(int i) {
        ::close(end[i]);
        end[i] = -1;
    }
};

TEST(HandedOverLine, AnswersOnlyWhenBothDescriptorsAreUsable) {
    const std::string file = ::testing::TempDir() + "handed-over-file";
    const int regular = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    Pair socket, in, out;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket.end), 0);
    ASSERT_EQ(pipe(in.end), 0);
    ASSERT_EQ(pipe(out.end), 0);
    const int sock = socket.end[0];

    struct Case {
        const char* name;
        int in;
        int out;
        bool usable;
    };
    const Case cases[] = {
        {"socket", sock, sock, true},
        {"pipes", in.end[0], out.end[1], true},
        {"null device", null, null, false},
        {"regular file as output", sock, regular, false},
        {"closed input", -1, sock, false},
        {"read end as output", sock, in.end[0], false},
        {"write end as input", out.end[1], sock, false},
    };
    for (const Case& c : cases) {
        int16_t status;
        bool open;
        {
            HandedOverStreams streams(c.in, c.out);
            FdLine line;
            status = openHandedOver(line);
            open = line.isOpen();
        }
        EXPECT_EQ(status == 6484, c.usable) << c.name << ": " << status;
        EXPECT_EQ(open, c.usable) << c.name;
    }
    ::close(regular);
    ::close(null);
}

TEST(HandedOverLine, CarriesBytesThenSeesTheHangUpWithoutDyingAndLeavesTheStreams) {
    Pair socket;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket.end), 0);
    const int door = socket.end[0];
    const int caller = socket.end[1];
    const std::string bytes = allByteValues();
    std::string received, receivedByCaller;
    bool quietBefore, lostAfter, streamsLeftOpen;
    int childFd;
    {
        HandedOverStreams streams(door, door);
        FdLine line;
        openHandedOver(line);
        line.sendText(bytes);
        ASSERT_EQ(::write(caller, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        received = receiveOnLine(line, bytes.size());
        quietBefore = !line.noCarrier() && !line.carrierEventRaised();
        childFd = line.beginChildUse();
        line.endChildUse();

        char chunk[512];
        for (ssize_t n; receivedByCaller.size() < bytes.size() && (n = ::read(caller, chunk, sizeof chunk)) > 0;)
            receivedByCaller.append(chunk, size_t(n));
        socket.close(1);
        line.sendText("still there?");  // would be a SIGPIPE death
        lostAfter = line.noCarrier() && line.carrierEventRaised();
        line.closePort();
        streamsLeftOpen = fcntl(STDIN_FILENO, F_GETFD) >= 0 && fcntl(STDOUT_FILENO, F_GETFD) >= 0;
    }
    EXPECT_TRUE(received == bytes);
    EXPECT_TRUE(receivedByCaller == bytes);
    EXPECT_TRUE(quietBefore);
    EXPECT_EQ(childFd, -1) << "the child keeps standard input and output";
    EXPECT_TRUE(lostAfter);
    EXPECT_TRUE(streamsLeftOpen);
}

TEST(HandedOverLine, OutputPipeWhoseReaderIsGoneRaisesTheEventInsteadOfKilling) {
    Pair in, out;
    ASSERT_EQ(pipe(in.end), 0);
    ASSERT_EQ(pipe(out.end), 0);
    out.close(0);
    bool raised;
    {
        HandedOverStreams streams(in.end[0], out.end[1]);
        FdLine line;
        openHandedOver(line);
        line.sendText("hello");
        raised = line.carrierEventRaised();
    }
    EXPECT_TRUE(raised);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no SIGPIPE left behind";
}


// A pseudo-terminal as a BBS runs its doors on: the system's cooked defaults,
// a window size and a speed of its own. The test holds the caller's master
// and the BBS's slave.
struct BbsTerminal {
    PseudoTerminal pty;
    int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    winsize window{40, 100, 0, 0};
    termios before{};
    BbsTerminal() {
        termios t{};
        tcgetattr(slave, &t);
        cfsetspeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
        ioctl(slave, TIOCSWINSZ, &window);
        tcgetattr(slave, &before);
    }
    ~BbsTerminal() { ::close(slave); }
    termios now() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    winsize windowNow() const {
        winsize w{};
        ioctl(slave, TIOCGWINSZ, &w);
        return w;
    }
};

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// Raw 8-bit bytes with the BBS's speed, flow control and window size.
void expectRawLine(const BbsTerminal& bbs, const char* when) {
    const termios t = bbs.now();
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) << when;
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT)) << when;
    EXPECT_FALSE(t.c_oflag & OPOST) << when;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), tcflag_t(CS8)) << when;
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), bbs.before.c_iflag & (IXON | IXOFF)) << when;
    EXPECT_EQ(cfgetospeed(&t), tcflag_t(B9600)) << when;
    EXPECT_EQ(bbs.windowNow().ws_col, 100) << when;
    EXPECT_EQ(bbs.windowNow().ws_row, 40) << when;
}

// The caller's keys reach the door one by one, as typed, and nothing comes
// back to the caller but what the door sends.
void expectKeysAsTyped(FdLine& line, const BbsTerminal& bbs, const char* when) {
    bbs.pty.send("x\x03\r\x7f");
    EXPECT_EQ(receiveOnLine(line, 4), "x\x03\r\x7f") << when;
    line.sendText("\n");
    // An echo would come first; an output translation would make it CR LF.
    EXPECT_EQ(bbs.pty.receive(1), "\n") << when << ": no echo, LF stays LF";
}

// The door on the terminal as /FD hands it over (standard input and output)
// and as an inherited descriptor: raw while open, the driver gets it raw and
// the door raw again after it, the BBS's settings back at the close.
TEST(HandedOverLine, ATerminalIsRawWhileOpenAndTheBbsSettingsComeBack) {
    for (const bool inherited : {false, true}) {
        SCOPED_TRACE(inherited ? "inherited descriptor" : "standard input and output");
        BbsTerminal bbs;
        ASSERT_TRUE(bbs.before.c_lflag & ICANON);
        termios duringChild{}, afterClose{};
        {
            std::optional<HandedOverStreams> streams;
            FdLine line;
            int16_t handle = int16_t(bbs.slave);
            if (inherited) {
                line.openPort({.port = 1, .driver = PortDriver::inherited, .descriptor = handle,
                               .flowControl = bothFlowControls});
            } else {
                streams.emplace(bbs.slave, bbs.slave);
                EXPECT_EQ(openHandedOver(line), 6484);
            }
            ASSERT_TRUE(line.isOpen());
            // A pseudo-terminal has no modem lines: no DTR to wait for.
            EXPECT_FALSE(line.hangsUpByDtr());
            expectRawLine(bbs, "open");
            expectKeysAsTyped(line, bbs, "open");

            line.beginChildUse();
            duringChild = bbs.now();
            // A foreign driver leaves the line cooked.
            termios cooked = bbs.now();
            cooked.c_lflag |= ICANON | ECHO;
            tcsetattr(bbs.slave, TCSANOW, &cooked);
            line.endChildUse();
            expectRawLine(bbs, "after the driver");
            expectKeysAsTyped(line, bbs, "after the driver");
            line.closePort();
            afterClose = bbs.now();
        }
        EXPECT_FALSE(duringChild.c_lflag & (ICANON | ECHO)) << "the driver gets the raw line";
        EXPECT_TRUE(sameSettings(afterClose, bbs.before));
        EXPECT_TRUE(sameSettings(bbs.now(), bbs.before));
    }
}

// A door that ends without closing its port, in a child process: the BBS's
// settings still come back, and the child ends as that way out ends it.
TEST(HandedOverLine, TheBbsSettingsComeBackOnEveryWayOut) {
    const struct {
        const char* name;
        void (*wayOut)();
        int endSignal;  // 0: the child exits with 0
    } cases[] = {
        {"the line goes out of use", [] {}, 0},
        {"exit without unwinding", [] { std::exit(0); }, 0},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"a fault", [] { raise(SIGSEGV); }, SIGSEGV},
        {"SIGQUIT", [] { raise(SIGQUIT); }, SIGQUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BbsTerminal bbs;
        int toParent[2];
        ASSERT_EQ(pipe(toParent), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            for (int s : {SIGQUIT, SIGABRT, SIGSEGV}) signal(s, SIG_DFL);
            {
                FdLine line;
                int16_t handle = int16_t(bbs.slave);
                line.openPort({.port = 1, .driver = PortDriver::inherited, .descriptor = handle,
                               .flowControl = bothFlowControls});
                termios raw{};
                tcgetattr(bbs.slave, &raw);
                const char state = raw.c_lflag & ICANON ? 'c' : 'r';
                if (write(toParent[1], &state, 1) != 1) _exit(99);
                c.wayOut();
            }
            _exit(0);
        }
        char state = 0;
        ASSERT_EQ(read(toParent[0], &state, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(state, 'r') << "raw while the child ran";
        if (c.endSignal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endSignal) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_TRUE(sameSettings(bbs.now(), bbs.before));
        ::close(toParent[0]);
        ::close(toParent[1]);
    }
}

// The door's own standard streams and console terminal, and anything that is
// neither a socket nor a terminal, are no caller's line.
TEST(HandedOverLine, AnInheritedDescriptorMustBeTheCallersOwnSocketOrTerminal) {
    const std::string fifo = ::testing::TempDir() + "inherited-fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fifoFd = ::open(fifo.c_str(), O_RDWR);
    Pair pipeEnds, socket;
    ASSERT_EQ(pipe(pipeEnds.end), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket.end), 0);
    BbsTerminal console, caller;
    const int consoleCopy = dup(console.slave);

    struct Case {
        const char* name;
        int descriptor;
        bool accepted;
    };
    const Case cases[] = {
        {"a FIFO", fifoFd, false},
        {"a pipe", pipeEnds.end[0], false},
        {"standard output", STDOUT_FILENO, false},
        {"standard error", STDERR_FILENO, false},
        {"the console terminal", console.slave, false},
        {"another descriptor of the console terminal", consoleCopy, false},
        {"a socket", socket.end[0], true},
        {"the caller's terminal", caller.slave, true},
    };
    for (const Case& c : cases) {
        FdLine line;
        line.keepApartFrom(console.slave);
        int16_t handle = int16_t(c.descriptor);
        int16_t code = 0;
        try {
            line.openPort({.port = 1, .driver = PortDriver::inherited, .descriptor = handle,
                           .flowControl = bothFlowControls});
        } catch (const Failure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(line.isOpen(), c.accepted) << c.name;
        EXPECT_EQ(code, c.accepted ? 0 : 68) << c.name;
    }
    // A terminal among the standard streams is the console too.
    {
        HandedOverStreams streams(caller.slave, caller.slave);
        const int callerCopy = dup(caller.slave);
        FdLine line;
        int16_t handle = int16_t(callerCopy);
        bool refused = false;
        try {
            line.openPort({.port = 1, .driver = PortDriver::inherited, .descriptor = handle,
                           .flowControl = bothFlowControls});
        } catch (const Failure&) {
            refused = true;
        }
        ::close(callerCopy);
        EXPECT_TRUE(refused);
    }
    EXPECT_TRUE(sameSettings(console.now(), console.before)) << "a refused terminal is left as it was";
    ::close(consoleCopy);
    ::close(fifoFd);
    ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace platform
