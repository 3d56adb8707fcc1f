#include "platform/real_waiter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fd_terminal.h"
#include "platform/pseudo_terminal_for_tests.h"

namespace platform {
namespace {

// A wait that should end at once is given an hour: a waiter that overlooks
// what is there hangs the suite until its time-out, which fails it.
constexpr std::chrono::hours forever{1};

// The line as the door opens its serial port, on the pty's far side.
void openOn(testing::PseudoTerminal& modem, FdLine& line) {
    setenv("COM1", modem.slavePath().c_str(), 1);
    line.openPort({.port = 1, .driver = PortDriver::direct});
    unsetenv("COM1");
}

TEST(RealWaiter, ReturnsForBytesTheLineAlreadyHoldsArrivingBytesAndAHangUp) {
    testing::PseudoTerminal modem;
    FdLine line;
    openOn(modem, line);
    RealWaiter waiter(line, nullptr);

    modem.send("ab");
    waiter.waitForInput(forever);
    ASSERT_TRUE(testing::readable(line.pollDescriptor()));
    EXPECT_EQ(line.readByte(), 'a');
    // "b" is in the line's hands now, not the kernel's.
    waiter.waitForInput(forever);
    EXPECT_TRUE(line.inputWaiting());
    EXPECT_EQ(line.readByte(), 'b');

    modem.hangUp();
    waiter.waitForInput(forever);
    EXPECT_TRUE(line.noCarrier());
}

// With nothing arriving and the clock left alone, the wait lasts its whole
// limit, longer than a second: the waiter has no wake-ups of its own.
TEST(RealWaiter, SleepsTheWholeLimitWhenNothingHappens) {
    testing::PseudoTerminal modem;
    FdLine line;
    openOn(modem, line);
    RealWaiter waiter(line, nullptr);

    const auto start = std::chrono::steady_clock::now();
    waiter.waitForInput(std::chrono::milliseconds(1500));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(line.inputWaiting());
}

// The error screen's key wait heeds the console alone: bytes waiting on the
// caller's line and its hang-up leave it asleep for its whole limit, a key
// ends it, and a console that hangs up ends it at once and for good.
TEST(RealWaiter, TheConsoleWaitHeedsTheConsoleAloneAndEndsWhenItIsGone) {
    testing::PseudoTerminal modem;
    FdLine line;
    openOn(modem, line);
    testing::PseudoTerminal sysop;
    const int consoleFd = open(sysop.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(consoleFd, 0);
    {
        FdTerminal console(consoleFd, consoleFd);
        RealWaiter waiter(line, &console);

        modem.send("ab");
        modem.hangUp();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(waiter.waitForConsole(std::chrono::milliseconds(1500)));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));

        sysop.send("k\n");  // the terminal is in its cooked mode here
        EXPECT_TRUE(waiter.waitForConsole(forever));
        EXPECT_EQ(console.readAvailable(), "k\n");

        sysop.hangUp();
        waiter.waitForConsole(forever);
        EXPECT_EQ(console.readAvailable(), "");
        EXPECT_FALSE(waiter.waitForConsole(forever));
    }
    close(consoleFd);
}

// Without a console the wait is a plain sleep of its limit.
TEST(RealWaiter, TheConsoleWaitWithoutAConsoleSleepsItsLimit) {
    testing::PseudoTerminal modem;
    FdLine line;
    openOn(modem, line);
    RealWaiter waiter(line, nullptr);
    modem.send("ab");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waiter.waitForConsole(std::chrono::milliseconds(1200)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
}

}  // namespace
}  // namespace platform
