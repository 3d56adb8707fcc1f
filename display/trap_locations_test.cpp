/*
 * Checks which trap group and location claim a failure inside the display operations. The fixture
 * builds a door on a terminal that throws once armed, failureOf runs an operation and hands back
 * the door's trap state, and the tests compare that with the expected group and location.
 */
#include <gtest/gtest.h>

#include <functional>

#include "display/colour_output.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "platform/failure.h"
#include "platform/fake/fake_platform.h"
#include "session/door.h"

namespace display {

using vantry::Door;
using vantry::TrapGroup;
using vantry::TrapState;

namespace {

// A console terminal that fails with a device error once armed.
class FailingTerminal : public platform::FakeTerminal {
public:
    using FakeTerminal::FakeTerminal;
    bool armed = false;
    void write(std::string_view bytes) override {
        if (armed) throw platform::Failure{57};
        FakeTerminal::write(bytes);
    }
};

class TrapLocationTest : public ::testing::Test {
protected:
    // The terminal is armed only here, after the members are built. Local display must be on, or
    // drawStatusLine would return before writing and nothing would fail.
    TrapLocationTest() {
        door.session.localDisplay = -1;
        door.session.ansiActive = -1;
        door.session.ansiRequested = -1;
        terminal.armed = true;
    }

    // Runs `operation`, which must fail, and gives the trap that claimed it.
    template <typename Operation>
    TrapState failureOf(Operation operation) {
        EXPECT_THROW(operation(), platform::Failure);
        return door.trap;
    }

    platform::FakePlatform fake;
    // The order of these members matters: console points to terminal, services takes console, and
    // door takes services, so each must be built after the one it uses.
    FailingTerminal terminal{fake.clock};
    platform::Console console{&terminal};
    platform::Services services{fake.clock, fake.line, console, fake.dos, fake.runner, fake.waiter, fake.files, fake.environment};
    Door door{services};
};

TEST_F(TrapLocationTest, ColourOutputFailsInTheOutputGroupAtTheLocalCopy) {
    const TrapState t = failureOf([&] { colourOutput(door, "x", {.foreground = 7, .row = 1, .column = 1}); });
    EXPECT_TRUE(t.claimed);
    EXPECT_EQ(t.group, TrapGroup::output);
    // This one is an exact location, while the table below accepts a range for each operation.
    EXPECT_EQ(t.claimedLocation, 2050);
}

TEST_F(TrapLocationTest, EachOperationClaimsWithItsOwnGroupAndRange) {
    struct {
        const char* name;
        std::function<void()> operation;
        TrapGroup group;
        int low, high;
    } const table[] = {
        {"newLines", [&] { newLines(door, 1); }, TrapGroup::output, 2000, 2110},
        {"clearScreen", [&] { clearScreen(door, 0); }, TrapGroup::output, 2000, 2110},
        {"clearToEndOfLine", [&] { clearToEndOfLine(door, 5, 5, 0); }, TrapGroup::clearLine, 9102, 9131},
        {"drawStatusLine", [&] { drawStatusLine(door); }, TrapGroup::output, 4444, 4478},
        {"toggleHelpBar", [&] { toggleHelpBar(door); }, TrapGroup::output, 4444, 4478},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Clears the claim of the previous case, so that a trap which claims nothing can't pass on
        // old values.
        door.trap = TrapState{};
        const TrapState t = failureOf(row.operation);
        EXPECT_TRUE(t.claimed);
        EXPECT_EQ(t.group, row.group);
        EXPECT_GE(t.claimedLocation, row.low);
        EXPECT_LE(t.claimedLocation, row.high);
    }
}

}  // namespace
}  // namespace display
