#include "vantry/time_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vantry/framework_fixture_for_tests.h"
#include "session/time_left.h"
#include "session/time_of_day.h"

namespace vantry {
namespace {

using Actions = std::vector<std::string>;

// Minutes in the door run from startMinute and minutes used from logonMinute, both modulo the day;
// what remains is minutesLeft less the minutes in the door and timeDeducted, held at zero. In the
// first row 23:58 to 00:01 is 3 minutes and 23:50 to 00:01 is 11, leaving 60 - 3 = 57. With 15
// deducted, 10 - 9 - 15 = -14 becomes 0, while a deduction of -5 gives 10 - 9 + 5 = 6.
TEST(ComputeTimeLeftTest, CountsMinutesAcrossMidnightAndNeverBelowZero) {
    const struct {
        int startHour, startMinute;
        int logonHour, logonMinute;
        int nowHour, nowMinute;
        int16_t left, deducted;
        int16_t inDoor, used, remaining;
    } cases[] = {
        {23, 58, 23, 50, 0, 1, 60, 0, 3, 11, 57},    // the door started before midnight
        {10, 0, 9, 30, 10, 20, 60, 0, 20, 50, 40},
        {0, 5, 23, 50, 0, 10, 60, 0, 5, 20, 55},     // logged on before midnight, door after
        {10, 0, 9, 30, 10, 9, 10, 0, 9, 39, 1},
        {10, 0, 9, 30, 10, 9, 10, 15, 9, 39, 0},     // the sysop took more than was left
        {10, 0, 9, 30, 10, 9, 10, -5, 9, 39, 6},     // and gave some back
    };
    for (const auto& c : cases) {
        platform::FakePlatform fake;
        Door door(fake.services);
        Session& s = door.session;
        s.startMinute = int16_t(c.startHour * 60 + c.startMinute);
        s.logonMinute = int16_t(c.logonHour * 60 + c.logonMinute);
        s.minutesLeft = c.left;
        s.timeDeducted = c.deducted;
        fake.clock.set({2026, 12, 21, c.nowHour, c.nowMinute, 30, 0});
        computeTimeLeft(door);
        const std::string at = std::to_string(c.nowHour) + ":" + std::to_string(c.nowMinute);
        EXPECT_EQ(s.minutesInDoor, c.inDoor) << at;
        EXPECT_EQ(s.minutesUsed, c.used) << at;
        EXPECT_EQ(s.minutesRemaining, c.remaining) << at;
    }
}

// The minutes in the door run on while the time of day jumps: the clocks go
// back or forward an hour, a time step, the sysop setting another date.
TEST(ComputeTimeLeftTest, AChangeOfTheClocksChargesAndRefundsNothing) {
    const int64_t hour = 3'600'000;
    const int64_t day = 24 * hour;
    // Milliseconds; hour / -3600 is -1000, one second back. The step falls between advances of 12
    // and 8 minutes, so each round must count 20 minutes in the door, 10 + 20 = 30 used and 60 -
    // 20 = 40 remaining.
    for (const int64_t step : {-hour, hour, hour / -3600, 3 * day, -40 * day, -11 * hour}) {
        platform::FakePlatform fake;
        fake.clock.set({2026, 10, 25, 2, 50, 0, 0});
        Door door(fake.services);
        Session& s = door.session;
        s.startMinute = sessionMinute(door);
        s.logonMinute = 2 * 60 + 40;  // ten minutes before the door
        s.minutesLeft = 60;
        fake.clock.advance(std::chrono::minutes(12));
        fake.clock.stepTimeOfDay(std::chrono::milliseconds(step));
        fake.clock.advance(std::chrono::minutes(8));
        computeTimeLeft(door);
        EXPECT_EQ(s.minutesInDoor, 20) << step;
        EXPECT_EQ(s.minutesUsed, 30) << step;
        EXPECT_EQ(s.minutesRemaining, 40) << step;
    }
}

// A line that notes whether the carrier event was enabled whenever the port
// was closed or opened.
class WatchedLine : public platform::FakeLine {
public:
    using FakeLine::FakeLine;
    // While this is null nothing is noted; the fixture sets it after its first reconnect(), which
    // keeps that opening out of eventEnabledAt.
    const Door* door = nullptr;
    std::vector<bool> eventEnabledAt;

    std::optional<int16_t> openPort(const platform::PortRequest& request) override {
        if (door) eventEnabledAt.push_back(door->carrierEventEnabled);
        return FakeLine::openPort(request);
    }
    void closePort() override {
        if (door) eventEnabledAt.push_back(door->carrierEventEnabled);
        FakeLine::closePort();
    }
};

class TimeWatchTest : public ::testing::Test {
protected:
    TimeWatchTest() {
        Session& s = door.session;
        s.lineEnd = "\r\n";
        s.baudRate = "19200";
        s.comPort = 1;
        s.localDisplay = -1;
        s.boardName = "Local BBS";
        s.dropFileKind = DropFileKind::unused;
        s.minutesRemaining = 30;
        reconnect();
        line.door = &door;
    }

    // The caller's port open again after a session end closed it.
    void reconnect() {
        if (!line.isOpen()) line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        line.actions.clear();
        line.sent.clear();
        door.carrierEventEnabled = true;
    }

    // Runs one check with the last key `idleSeconds` ago; the exit code when
    // the session ended, nothing when the check returned.
    std::optional<int> checkAfterIdle(int32_t idleSeconds) {
        lastActivity = secondsSinceMidnight(door) - idleSeconds;
        return check();
    }
    std::optional<int> check() {
        bool returned = false;
        const int code = runEntry(door, [&] {
            lastActivity = checkTimeLimits(door, lastActivity);
            returned = true;
        });
        return returned ? std::nullopt : std::optional<int>(code);
    }
    int32_t secondsOfDay() {
        const platform::LocalTime t = fake.clock.now();
        return t.hour * 3600 + t.minute * 60 + t.second;
    }

    // Declaration order matters: line is built on fake.clock, services on line, and door on
    // services.
    platform::FakePlatform fake;
    WatchedLine line{fake.clock};
    platform::Services services{fake.clock, line, fake.console, fake.dos, fake.runner, fake.waiter, fake.files, fake.environment};
    Door door{services};
    int32_t lastActivity = 0;
};

// A limit below 60 is replaced in the session itself, not just for the one check; 60 is the
// smallest that is kept. Ten idle seconds stay under every limit here and outside the re-open
// windows.
TEST_F(TimeWatchTest, ShortInactivityLimitsBecomeFiveMinutes) {
    const struct {
        int16_t given, kept;
    } cases[] = {{30, 300}, {0, 300}, {59, 300}, {60, 60}, {240, 240}};
    for (const auto& c : cases) {
        door.session.inactivityTimeout = c.given;
        EXPECT_EQ(checkAfterIdle(10), std::nullopt);
        EXPECT_EQ(door.session.inactivityTimeout, c.kept) << c.given;
    }
}

// A session whose caller has pressed no key yet counts its idle spell from
// the first check, not from midnight.
TEST_F(TimeWatchTest, NoKeyYetCountsFromTheFirstCheck) {
    fake.clock.set({2026, 12, 21, 10, 0, 0, 0});
    lastActivity = 0;
    EXPECT_EQ(check(), std::nullopt);
    EXPECT_EQ(lastActivity, 10 * 3600);
    const int32_t set = 9 * 3600 + 59 * 60;
    lastActivity = set;
    EXPECT_EQ(check(), std::nullopt);
    EXPECT_EQ(lastActivity, set);
}

// The comparison is strict: 240 idle seconds against a limit of 240 return, 241 end the session.
// The text shows whole minutes, then hundredths without padding: 90 gives 90 / 60 = 1 and 30 * 100
// / 60 = 50, hence "1.50", while 240 gives "4.0".
TEST_F(TimeWatchTest, InactivityEndsTheSessionOnlyOnceTheLimitIsExceeded) {
    const struct {
        int16_t limit;
        int32_t idle;
        const char* text;  // nullptr: the check returns
    } cases[] = {
        {240, 240, nullptr},
        {240, 241, "Keyboard timeout after 4.0 minutes . . ."},
        {90, 90, nullptr},
        {90, 91, "Keyboard timeout after 1.50 minutes . . ."},
        {300, 301, "Keyboard timeout after 5.0 minutes . . ."},
    };
    for (const auto& c : cases) {
        // The previous row may have ended the session and closed the port.
        reconnect();
        door.session.inactivityTimeout = c.limit;
        const std::optional<int> ended = checkAfterIdle(c.idle);
        EXPECT_EQ(ended.has_value(), c.text != nullptr) << c.limit << "/" << c.idle;
        if (!c.text) continue;
        EXPECT_EQ(*ended, 0);
        // Position 0 means the warning is the first thing the caller receives, with no centring
        // spaces ahead of the text.
        EXPECT_EQ(line.sent.find(std::string("\r\n\r\n") + c.text + "\a\r\n"), 0u) << line.sent;
        EXPECT_NE(line.sent.find("Thank you for using"), std::string::npos);  // the "Y" end
    }
}

TEST_F(TimeWatchTest, IdleSpellAcrossMidnightStillTimesOut) {
    door.session.inactivityTimeout = 240;
    fake.clock.set({2026, 12, 21, 0, 3, 1, 0});
    lastActivity = 23 * 3600 + 59 * 60;  // 23:59:00 the day before
    const int code = runEntry(door, [&] { lastActivity = checkTimeLimits(door, lastActivity); });
    EXPECT_EQ(code, 0);
    EXPECT_NE(line.sent.find("Keyboard timeout after 4.0 minutes"), std::string::npos);
}

// The idle seconds are the door's own: a change of the clocks while the
// caller is silent neither ends the session early nor puts the end off.
TEST_F(TimeWatchTest, InactivityIsMeasuredThroughAChangeOfTheClocks) {
    const int64_t hour = 3'600'000;
    const int64_t day = 24 * hour;
    for (const int64_t step : {-hour, hour, hour / -3600, 23 * hour, -2 * day}) {
        reconnect();
        door.session.cursorRow = 1;
        door.session.inactivityTimeout = 240;
        lastActivity = secondsSinceMidnight(door);
        fake.clock.advance(std::chrono::seconds(10));
        fake.clock.stepTimeOfDay(std::chrono::milliseconds(step));
        // No check runs between the key press and second 240, so the re-open windows at 50 and 110
        // seconds pass unseen.
        fake.clock.advance(std::chrono::seconds(230));
        EXPECT_EQ(check(), std::nullopt) << step;  // 240 seconds: not yet
        EXPECT_TRUE(line.actions.empty()) << step;  // nor a port re-open
        fake.clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(check(), 0) << step;
        EXPECT_EQ(line.sent.find("\r\n\r\nKeyboard timeout after 4.0 minutes . . .\a\r\n"), 0u) << line.sent;
    }
}

// Two minutes is the last value that lets the session go on. Five idle seconds cannot trigger the
// inactivity ending, which is tested first, as its limit is at least 60 by then.
TEST_F(TimeWatchTest, FewerThanTwoMinutesLeftEndsTheSession) {
    door.session.minutesRemaining = 2;
    EXPECT_EQ(checkAfterIdle(5), std::nullopt);
    door.session.minutesRemaining = 1;
    EXPECT_EQ(checkAfterIdle(5), 0);
    EXPECT_EQ(line.sent.find("\r\nSorry, but your time has expired!\a\r\n"), 0u) << line.sent;
    EXPECT_NE(line.sent.find("Thank you for using"), std::string::npos);
}

// Both windows include their ends, 50 to 55 and 110 to 115, and the rows probe each edge from both
// sides.
TEST_F(TimeWatchTest, LongIdleSpellsReopenThePortWithTheCarrierEventOff) {
    const struct {
        int32_t idle;
        bool reopens;
    } cases[] = {{49, false}, {50, true}, {55, true}, {56, false}, {109, false},
                 {110, true}, {115, true}, {116, false}};
    for (const auto& c : cases) {
        line.actions.clear();
        line.eventEnabledAt.clear();
        door.session.localMode = 0;
        const int64_t start = fake.clock.milliseconds();
        EXPECT_EQ(checkAfterIdle(c.idle), std::nullopt) << c.idle;
        if (!c.reopens) {
            EXPECT_TRUE(line.actions.empty()) << c.idle;
            continue;
        }
        EXPECT_EQ(line.actions, (Actions{"close", "open 1 direct"})) << c.idle;
        // One entry for the close and one for the open, both with the event off; it is on again by
        // the time the check returns.
        EXPECT_EQ(line.eventEnabledAt, (std::vector<bool>{false, false})) << c.idle;
        EXPECT_TRUE(door.carrierEventEnabled);
        // The two-second pause between closing and opening is the only time the check takes.
        EXPECT_EQ(fake.clock.milliseconds() - start, 2000);
    }
}

// After the re-open the carrier itself is asked first, and the old event is cleared before the
// event is enabled again, so a stale one cannot count as a loss.
TEST_F(TimeWatchTest, ReopenDoesNotTurnTheClosingIntoACarrierLoss) {
    line.hangUp();
    line.inputWaiting();  // an event raised before the re-open...
    line.hangUp(60'000);  // ...by a line that is back by the time it is checked
    EXPECT_EQ(checkAfterIdle(52), std::nullopt);
    EXPECT_FALSE(line.carrierEventRaised());
}

// Here the line stays down, so the carrier test after the opening ends the session even though the
// event is still off.
TEST_F(TimeWatchTest, CarrierMissingAfterTheReopenIsACarrierLoss) {
    line.hangUp();
    EXPECT_EQ(checkAfterIdle(112), 0);
    EXPECT_NE(fake.console.rowText(10).find("Carrier lost ..."), std::string::npos);
}

TEST_F(TimeWatchTest, FossilThatNoLongerAnswersEndsTheSession) {
    door.session.fossilMode = 1;
    line.fossilAnswer = 0;
    const int64_t start = fake.clock.milliseconds();
    EXPECT_EQ(checkAfterIdle(51), 0);
    // Only the first two actions are compared, since ending the session may act on the port as
    // well.
    EXPECT_EQ(line.actions.front(), "close");
    EXPECT_EQ(line.actions.at(1), "open 1 fossil");
    EXPECT_EQ(fake.console.rowText(10).find("Fossil driver not initialized!"), 24u);
    EXPECT_EQ(fake.clock.milliseconds() - start, 7000);  // the re-open's 2 s and the message's 5 s
}

// A session counts as local only with both the "LOCAL" rate and a nonzero localMode; either one
// alone would still re-open the port. The two idle times fall in one window each.
TEST_F(TimeWatchTest, LocalSessionNeverReopensThePort) {
    door.session.baudRate = "LOCAL";
    door.session.localMode = 1;
    EXPECT_EQ(checkAfterIdle(52), std::nullopt);
    EXPECT_EQ(checkAfterIdle(112), std::nullopt);
    EXPECT_TRUE(line.actions.empty());
}

}  // namespace
}  // namespace vantry
