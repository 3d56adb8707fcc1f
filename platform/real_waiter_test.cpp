#include "platform/real_waiter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pseudo_terminal_for_tests.h"

namespace platform {
namespace {

// A wait that should end at once is given an hour: a waiter that overlooks
// what is there hangs the suite until its time-out, which fails it.
constexpr std::chrono::hours forever{1};

// The line as the door opens its serial port, on the pty's far side.
void openOn(testing::PseudoTerminal& modem, FdLine& line) {
    setenv("COM1", modem.slavePath().c_str(), 1);
    int16_t irq = 0;
    line.openPort(1, irq, 0, 0, 0, 0, PortDriver::direct);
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

}  // namespace
}  // namespace platform
