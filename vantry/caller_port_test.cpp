#include "vantry/caller_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "display/colour_output.h"
#include "vantry/framework_fixture_for_tests.h"
#include "vantry/input.h"

namespace vantry {
namespace {

using std::chrono::milliseconds;

// A caller on port 1 opened the way start-up opens it.
class HeldOutputTest : public testing::FrameworkTest {
protected:
    HeldOutputTest() {
        connect();
        door.session.inactivityTimeout = 240;
        openCallerPort(door);
    }
    milliseconds now() { return fake.clock.monotonic(); }
};

// A caller that stops taking output (an XOFF that never ends, a window that
// never opens) is a lost carrier once it has held the output back for longer
// than a caller may sit idle, and not before.
TEST_F(HeldOutputTest, OutputHeldBeyondTheInactivityLimitIsALostCarrier) {
    fake.line.holdOutput();
    const milliseconds before = now();
    fake.line.sendText("Send Now!!!!");
    EXPECT_TRUE(fake.line.carrierEventRaised());
    EXPECT_TRUE(fake.line.noCarrier());
    EXPECT_GT(now() - before, std::chrono::seconds(240));
    EXPECT_LE(now() - before, std::chrono::seconds(242));
    EXPECT_EQ(fake.line.sent, "");
    // Nothing waits any more once the line counts as gone.
    const milliseconds after = now();
    fake.line.sendText("anyone?");
    EXPECT_EQ(now(), after);
}

// Each hold is measured by itself: a caller that pauses its output twice, for
// less than the limit each time, gets everything.
TEST_F(HeldOutputTest, HoldsShorterThanTheLimitLoseNothing) {
    for (const char* text : {"one ", "two"}) {
        fake.line.holdOutput(200'000);
        fake.line.sendText(text);
    }
    EXPECT_FALSE(fake.line.carrierEventRaised());
    EXPECT_EQ(fake.line.sent, "one two");
}

// The session around it ends as after any lost carrier: the sysop is told
// and the door returns to the BBS quietly.
TEST_F(HeldOutputTest, ASessionWhoseCallerTakesNothingEndsAsCarrierLost) {
    door.commandLine = "DOOR.CFG";
    fake.line.holdOutput();
    const int exitCode = run([&] {
        readInput(door, {.maxLength = 1,
                         .timeoutSeconds = 3,
                         .echoForeground = 0,
                         .prompt = "Ready?",
                         .promptColumn = 2,
                         .echoTyped = false});
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(screenText().find("Carrier lost ..."), std::string::npos) << screenText();
    EXPECT_EQ(fake.line.sent, "");
}

}  // namespace
}  // namespace vantry
