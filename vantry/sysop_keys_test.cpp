#include "vantry/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colour_output.h"
#include "platform/failure.h"
#include "vantry/remote_session_fixture.h"

namespace vantry {
namespace {

constexpr int16_t upKey = 18432;
constexpr int16_t downKey = 20480;
constexpr int16_t leftKey = 19200;
constexpr int16_t rightKey = 19712;
constexpr int16_t homeKey = 18176;
constexpr int16_t f3Key = 15616;
constexpr int16_t f4Key = 15872;
constexpr int16_t f7Key = 16640;
constexpr int16_t f8Key = 16896;
constexpr int16_t f9Key = 17152;
constexpr int16_t altXKey = 11520;
constexpr int16_t altNKey = 12544;

class SysopKeysTest : public RemoteSessionTest {
protected:
    void press(int16_t code) {
        s.lastKeyCode = code;
        dispatchSysopKey(door);
    }
    std::string bottomRow(int row, int column, int width) {
        return fake.console.rowText(row).substr(size_t(column - 1), size_t(width));
    }
};

TEST_F(SysopKeysTest, TwoUpsAndADownGiveFiveMinutesShownAtOnce) {
    s.minutesLeft = 60;
    // The arrows as the sysop's terminal sends them, while the door waits.
    fake.terminal.type("\x1b[A", 100);
    fake.terminal.type("\x1b[A", 200);
    fake.terminal.type("\x1b[B", 300);
    fake.terminal.type("\r", 400);
    read();
    EXPECT_EQ(s.timeDeducted, -5);
    EXPECT_EQ(s.minutesRemaining, 65);
    EXPECT_EQ(bottomRow(25, 71, 3), " 65");
}

TEST_F(SysopKeysTest, LeftAndRightChangeTheSecurityLevelOnTheStatusLine) {
    s.securityLevel = 10;
    press(rightKey);
    press(rightKey);
    EXPECT_EQ(s.securityLevel, 12);
    EXPECT_EQ(bottomRow(25, 15, 9), "Sec(0)=12");
    press(leftKey);
    EXPECT_EQ(s.securityLevel, 11);
    EXPECT_EQ(bottomRow(25, 15, 9), "Sec(0)=11");
}

TEST_F(SysopKeysTest, TimeTakenBeyondSixteenBitsIsAnOverflow) {
    s.timeDeducted = 32765;
    try {
        press(downKey);
        FAIL() << "no failure";
    } catch (const platform::Failure& f) {
        EXPECT_EQ(f.code, 6);
    }
    EXPECT_EQ(s.timeDeducted, 32765);
}

struct SwitchCase {
    const char* name;
    int16_t code;
    int16_t Session::*field;
    int helpBarColumn;
};

class SwitchKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchKeyTest, FlipsTheSwitchAndShowsTheHelpBarWithIt) {
    const SwitchCase& c = GetParam();
    struct Step {
        int16_t before;
        int16_t after;
        char shown;
    };
    for (const Step& step : {Step{-1, 0, 'N'}, Step{0, -1, 'Y'}, Step{5, -1, 'Y'}}) {
        s.*c.field = step.before;
        s.helpBarShown = 1;  // shown again even when it was already up
        press(c.code);
        EXPECT_EQ(s.*c.field, step.after);
        EXPECT_EQ(s.helpBarShown, 1);
        EXPECT_EQ(bottomRow(25, c.helpBarColumn, 1), std::string(1, step.shown));
    }
}

INSTANTIATE_TEST_SUITE_P(SysopKeys, SwitchKeyTest,
                         ::testing::Values(SwitchCase{"F3Printer", f3Key, &Session::printerOn, 12},
                                           SwitchCase{"F4PageBell", f4Key, &Session::pageBell, 24},
                                           SwitchCase{"F7CallerAlarm", f7Key, &Session::callerAlarm, 47}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(SysopKeysTest, HomeSwapsBetweenHelpBarAndStatusLine) {
    s.printerOn = -1;
    press(f3Key);
    EXPECT_EQ(bottomRow(25, 1, 13), "  F3=Print[N]");
    press(homeKey);
    EXPECT_EQ(s.helpBarShown, 0);
    EXPECT_EQ(bottomRow(25, 60, 9), "HOME=Help");
    press(homeKey);
    EXPECT_EQ(s.helpBarShown, 1);
    EXPECT_EQ(bottomRow(25, 1, 13), "  F3=Print[N]");
}

struct FlagCase {
    const char* name;
    int16_t kind;
    int16_t code;
    std::string before;
    std::string after;
};

class PcbFlagTest : public SysopKeysTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PcbFlagTest, FlipsOnlyForPcboardKindsAndAlwaysRefreshes) {
    const FlagCase& c = GetParam();
    s.dropFileKind = c.kind;
    s.pcbSysopFlag = c.before;
    const int draws = statusLineDraws();
    press(c.code);
    EXPECT_EQ(s.pcbSysopFlag, c.after);
    EXPECT_EQ(statusLineDraws(), draws + 1);
}

INSTANTIATE_TEST_SUITE_P(SysopKeys, PcbFlagTest,
                         ::testing::Values(FlagCase{"AltXSets", 1, altXKey, " ", "X"},
                                           FlagCase{"AltXClears", 2, altXKey, "X", " "},
                                           FlagCase{"AltNSets", 2, altNKey, "X", "N"},
                                           FlagCase{"AltNClears", 1, altNKey, "N", " "},
                                           FlagCase{"DoorSysKeepsTheFlag", 3, altXKey, "X", "X"},
                                           FlagCase{"OtherKindsKeepTheFlag", 5, altNKey, "", ""}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(SysopKeysTest, F9TurnsTheLocalDisplayOffAndBackOn) {
    colourOutput(door, "before", 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    press(f9Key);
    EXPECT_EQ(s.localDisplay, 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(fake.console.rowText(row), std::string(80, ' ')) << row;

    // The caller is still served; the local screen stays blank.
    fake.line.sent.clear();
    colourOutput(door, "hello", 15, 0, 0, 0, 2, 1, 0, 0, 0, 0);
    EXPECT_EQ(fake.line.sent, "hello");
    EXPECT_EQ(fake.console.rowText(2), std::string(80, ' '));

    press(f9Key);
    EXPECT_EQ(s.localDisplay, -1);
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(fake.console.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(bottomRow(25, 60, 9), "HOME=Help");
    EXPECT_EQ(fake.console.cursorRow(), s.cursorRow);
    EXPECT_EQ(fake.console.cursorColumn(), s.cursorCol);
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackToTheBbsWithTheThankYouLines) {
    door.commandLine = "";
    s.doorName = "Tolvex";
    EXPECT_THROW(press(f8Key), ProcessEnd);
    EXPECT_NE(fake.line.sent.find("Thank you for using Tolvex"), std::string::npos) << fake.line.sent;
    EXPECT_EQ(s.logoffRequested, 0);
}

}  // namespace
}  // namespace vantry
