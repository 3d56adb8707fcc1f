#include "vantry/session_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "vantry/framework_fixture_for_tests.h"

namespace vantry {
namespace {

using Actions = std::vector<std::string>;

class SessionEndTest : public testing::FrameworkTest {
protected:
    SessionEndTest() { connect(); }
    int end(SessionEnd how) {
        return run([&] { endSession(door, how); });
    }
};

TEST_F(SessionEndTest, ThankYouOnAPlainTerminalIsIndentedByHand) {
    EXPECT_EQ(end(SessionEnd::thankYou), 0);
    EXPECT_EQ(fake.line.sent, "\r\n" + std::string(27, ' ') + "Thank you for using Tolvex\r\n\r\n" +
                                  std::string(22, ' ') + "Please wait while Local BBS reloads. \r\n");
    EXPECT_EQ(fake.line.actions, Actions{"close"});
    EXPECT_EQ(door.session.logoffRequested, 0);
}

TEST_F(SessionEndTest, PlainIndentRoundsHalfToEvenAndStopsAtOneBlank) {
    const struct {
        std::string doorName;
        int indent;
    } cases[] = {
        {"Tolvex", 27},                 // 54 spare columns
        {"Tolvex7", 26},                // 26.5 goes down to the even 26
        {"Tolv5", 28},                  // 27.5 goes up to the even 28
        {std::string(57, 'd'), 2},      // 1.5 goes up to 2
        {std::string(58, 'd'), 1},      // the measure reaches 78
        {std::string(70, 'd'), 1},      // and stays there
    };
    for (const auto& c : cases) {
        platform::FakePlatform platform;
        Door plain(platform.services);
        plain.session = door.session;
        plain.session.doorName = c.doorName;
        platform.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        runEntry(plain, [&] { endSession(plain, SessionEnd::thankYou); });
        const std::string expected = "\r\n" + std::string(c.indent, ' ') + "Thank you for using " + c.doorName + "\r\n";
        EXPECT_EQ(platform.line.sent.substr(0, expected.size()), expected) << c.doorName.size();
    }
}

TEST_F(SessionEndTest, ThankYouOnAnAnsiTerminalIsCentredWithColourCodes) {
    door.session.ansiActive = -1;
    door.session.ansiRequested = -1;
    end(SessionEnd::thankYou);
    const int row = rowHolding("Thank you for using Tolvex");
    ASSERT_GT(row, 0) << screenText();
    EXPECT_EQ(fake.console.rowText(row).find("Thank you for using Tolvex"), 26u);
    EXPECT_EQ(fake.console.cell(row, 27).attribute, 0x0E);
    EXPECT_EQ(fake.console.cell(row, 27 + 20).attribute, 0x0C);  // "Tolvex" between the "^" codes
    const int board = rowHolding("Please wait while Local BBS reloads.");
    EXPECT_EQ(board, row + 2);
    EXPECT_EQ(fake.line.sent.find("^"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("|"), std::string::npos);
}

TEST_F(SessionEndTest, AQuietEndSaysNothing) {
    EXPECT_EQ(end(SessionEnd::quiet), 0);
    EXPECT_EQ(fake.line.sent, "");
    EXPECT_EQ(fake.line.actions, Actions{"close"});
    EXPECT_EQ(door.session.logoffRequested, 0);
}

TEST_F(SessionEndTest, LogoffSaysGoodbyeAndHangsUpTheModem) {
    door.session.minutesUsed = 12;
    const int64_t start = fake.clock.milliseconds();
    EXPECT_EQ(end(SessionEnd::logOff), 62);
    EXPECT_EQ(fake.line.sent, "\r\nMinutes Used: 12\r\n\r\nThanks for calling, Ann!\r\nATH1\r\n");
    EXPECT_EQ(fake.line.actions, (Actions{"dtr 0", "dtr 1", "close"}));
    EXPECT_EQ(fake.clock.milliseconds() - start, 8000);
    EXPECT_FALSE(door.carrierEventEnabled);
    EXPECT_EQ(door.session.logoffRequested, 1);
    EXPECT_EQ(fake.dos.storedExitCode(), 62);
}

TEST_F(SessionEndTest, LogoffOnALineWithoutDtrSkipsOnlyThePausesAroundDtr) {
    fake.line.dtrLine = false;
    door.session.minutesUsed = 12;
    const int64_t start = fake.clock.milliseconds();
    EXPECT_EQ(end(SessionEnd::logOff), 62);
    // The same bytes and line actions as on a serial line; of the pauses
    // only the modem's time for its hang-up command is left.
    EXPECT_EQ(fake.line.sent, "\r\nMinutes Used: 12\r\n\r\nThanks for calling, Ann!\r\nATH1\r\n");
    EXPECT_EQ(fake.line.actions, (Actions{"dtr 0", "dtr 1", "close"}));
    EXPECT_EQ(fake.clock.milliseconds() - start, 2000);
    EXPECT_EQ(fake.dos.storedExitCode(), 62);
}

TEST_F(SessionEndTest, LogoffExitCodeFollowsTheDropFileKind) {
    const struct {
        DropFileKind kind;
        int exitCode;
    } cases[] = {{DropFileKind::unused, 62},
                 {DropFileKind::gtuser, 62},
                 {DropFileKind::none, 62},
                 {DropFileKind::callinfo, 1},
                 {DropFileKind::userinfo, 1}};
    for (const auto& c : cases) {
        platform::FakePlatform platform;
        Door leaving(platform.services);
        leaving.session = door.session;
        leaving.session.dropFileKind = c.kind;
        leaving.session.dropFilePath = platform.files.path("NODE1/DROP");
        EXPECT_EQ(runEntry(leaving, [&] { endSession(leaving, SessionEnd::logOff); }), c.exitCode) << "kind " << int(c.kind);
        EXPECT_EQ(leaving.session.logoffFlagText, c.kind == DropFileKind::userinfo ? "Y" : "")
            << "kind " << int(c.kind);
    }
}

TEST_F(SessionEndTest, LogoffInALocalSessionLeavesTheLineAlone) {
    door.session.localMode = 1;
    door.session.minutesUsed = -3;
    EXPECT_EQ(end(SessionEnd::logOff), 62);
    EXPECT_TRUE(fake.line.actions.empty());
    EXPECT_GT(rowHolding("Minutes Used:-3"), 0) << screenText();
    EXPECT_GT(rowHolding("Thanks for calling, Ann!"), 0);
}

TEST_F(SessionEndTest, UnknownKindShowsTheWriteErrorAndStillEnds) {
    door.session.dropFileKind = DropFileKind::none;
    const int64_t start = fake.clock.milliseconds();
    EXPECT_EQ(end(SessionEnd::quiet), 0);
    EXPECT_EQ(fake.console.rowText(20).find("Error writing System File!!"), 19u) << screenText();
    EXPECT_GT(bigLetterCells(), 0);
    EXPECT_EQ(fake.clock.milliseconds() - start, 4000);
    EXPECT_EQ(fake.line.actions, Actions{"close"});
}

TEST_F(SessionEndTest, LocalOnTheCommandLineOnlySaysGoodbyeLocally) {
    fake.files.write("NODE1/DOOR.SYS", "COM1:\r\n");
    door.session.dropFileKind = DropFileKind::doorSys;
    door.session.dropFilePath = fake.files.path("NODE1/DOOR.SYS");
    door.session.localMode = 1;
    door.commandLine = "LOCAL";
    door.configFile = std::make_unique<platform::TextReader>(door.os.files, fake.files.path("NODE1/DOOR.SYS"));

    EXPECT_EQ(end(SessionEnd::logOff), 0);
    EXPECT_GT(rowHolding("Returning you to DOS"), 0) << screenText();
    EXPECT_EQ(fake.files.read("NODE1/DOOR.SYS"), "COM1:\r\n");
    EXPECT_EQ(door.session.logoffRequested, 0);
    EXPECT_EQ(fake.line.sent, "");
    EXPECT_EQ(door.configFile, nullptr);
}

TEST_F(SessionEndTest, LocalInsideAPathIsNoLocalSwitch) {
    door.commandLine = "/USR/LOCAL/BBS/TOLVEX.CFG";
    EXPECT_EQ(end(SessionEnd::logOff), 62);
    EXPECT_EQ(rowHolding("Returning you to DOS"), 0);
    EXPECT_NE(fake.line.sent.find("ATH1\r\n"), std::string::npos);
}

TEST_F(SessionEndTest, CarrierLossTellsOnlyTheSysop) {
    const std::string before = fake.line.sent;
    EXPECT_EQ(run([&] { carrierLost(door); }), 0);
    // The 16 characters of the first text start at column 20 and the 18 of the second follow at
    // column 36, a blank first, so its colour is checked at 37. The 35th character is the empty
    // cell after them.
    EXPECT_EQ(fake.console.rowText(10).substr(19, 35), "Carrier lost ... Loading Local BBS ");
    EXPECT_EQ(fake.console.cell(10, 20).attribute, 0x0C);
    EXPECT_EQ(fake.console.cell(10, 37).attribute, 0x0B);
    EXPECT_EQ(fake.line.sent.find("Carrier"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("Thank"), std::string::npos);
    EXPECT_EQ(fake.line.actions, Actions{"close"});
}

// With the display off the screen is not even cleared, so the terminal output must stay the same
// byte for byte.
TEST_F(SessionEndTest, CarrierLossWithTheLocalDisplayOffShowsNothing) {
    door.session.localDisplay = 0;
    const std::string shown = fake.terminal.written;
    EXPECT_EQ(run([&] { carrierLost(door); }), 0);
    EXPECT_EQ(fake.terminal.written, shown);
}

// The 42 thrown after checkpoint marks that it returned, while 0 means the carrier loss ended the
// session. The disabled call returns before it clears the event, so the same event is still there
// for the second run.
TEST_F(SessionEndTest, CheckpointDeliversARaisedCarrierEventOnlyWhileEnabled) {
    fake.line.hangUp();
    fake.line.inputWaiting();  // the kit notices and raises its event
    ASSERT_TRUE(fake.line.carrierEventRaised());

    door.carrierEventEnabled = false;
    EXPECT_EQ(run([&] {
                  checkpoint(door);
                  throw ProcessEnd{42};
              }),
              42);

    door.carrierEventEnabled = true;
    EXPECT_EQ(run([&] {
                  checkpoint(door);
                  throw ProcessEnd{42};
              }),
              0);
    EXPECT_GT(rowHolding("Carrier lost ..."), 0);
}

}  // namespace
}  // namespace vantry
