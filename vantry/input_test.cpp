#include "vantry/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "session/cursor_reports.h"
#include "vantry/remote_session_for_tests.h"

namespace vantry {
namespace {

using InputTest = RemoteSessionTest;

TEST_F(InputTest, EchoedTypingFromBothSidesShowsOnBothSides) {
    fake.line.arrive("ab");
    fake.terminal.type("c", 100);
    fake.line.arrive("\r", 200);
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(fake.line.sent, "abc\r\n");
    EXPECT_EQ(fake.console.rowText(1).substr(0, 4), "abc ");
    EXPECT_EQ(s.cursorRow, 2);
    EXPECT_EQ(s.cursorCol, 1);
}

TEST_F(InputTest, UnechoedTypingShowsNothingButEndsTheLine) {
    fake.line.arrive("ab");
    fake.terminal.type("c\r", 100);
    EXPECT_EQ(read({.echoTyped = false}), "abc");
    EXPECT_EQ(fake.line.sent, "\r\n");
    EXPECT_EQ(fake.console.rowText(1), std::string(80, ' '));
}

// Which received byte or local key counts as a typed character.
struct CharacterCase {
    const char* name;
    int16_t fossilMode;
    std::string remote;  // received first, one byte per pass
    std::string local;   // typed at the same moment
    std::string expected;
};

class CharacterTest : public RemoteSessionTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterTest, OnlyPrintableCharactersAreTaken) {
    const CharacterCase& c = GetParam();
    s.fossilMode = c.fossilMode;
    if (!c.remote.empty()) fake.line.arrive(c.remote);
    if (!c.local.empty()) fake.terminal.type(c.local);
    fake.line.arrive("\r", 1000);
    EXPECT_EQ(read(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Input, CharacterTest,
    ::testing::Values(CharacterCase{"StarUnderFossilIsDropped", 1, "a*b", "", "ab"},
                      CharacterCase{"StarOnDirectLineIsTyped", 0, "a*b", "", "a*b"},
                      CharacterCase{"Code127IsPrintable", 0, "a\x7f", "", "a\x7f"},
                      CharacterCase{"CodesAbove127AreIgnored", 0, "a\x80\xff" "b", "", "ab"},
                      CharacterCase{"ControlCharactersAndCallerEscapeAreIgnored", 0, std::string("a\x01\x1b\0b", 5),
                                    "", "ab"},
                      CharacterCase{"LocalKeyWinsOverReceivedByteInOnePass", 0, "r", "L", "L"},
                      CharacterCase{"LocalKeyAbove127SpoilsThePassForBoth", 0, "r", "\xc3\xa9", ""},
                      CharacterCase{"CursorReportIsNoKey", 0, "a\x1b[24;80Rb", "", "ab"},
                      CharacterCase{"ReportsBackToBackAreNoKeys", 0, "\x1b[1;1R\x1b\x1b[2;2Rz", "", "z"},
                      CharacterCase{"EscapeSequenceThatIsNoReportIsTypedAsBefore", 0, "a\x1b[Ab", "", "a[Ab"},
                      CharacterCase{"ReportWithoutItsColumnIsTyped", 0, "\x1b[5R", "", "[5R"},
                      CharacterCase{"ReportWithTooManyDigitsIsTyped", 0, "\x1b[123456;1R", "", "[123456;1R"}),
    [](const ::testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

// A flood of bytes the engine ignores, with the keys that mean something
// inside it: every one of those keys counts, in order, and the flood is
// dropped in blocks rather than a pass, and a look at the kernel, a byte.
TEST_F(InputTest, AFloodOfIgnoredBytesLosesNoKeyAndCostsNoPassPerByte) {
    const std::string noise = std::string(20'000, '\x01') + std::string(5000, '\x80') +
                              std::string(3000, '\0') + std::string(2000, '\xff');
    const std::string flood = noise + "a" + noise + "\x1b[12;40R" + noise + "b\b" + noise + "\x1b\x01" + noise +
                              "c" + noise + "\x1b[A" + noise + "d" + noise + "\r";
    fake.line.arrive(flood);
    EXPECT_EQ(read(), "ac[Ad");
    EXPECT_EQ(fake.line.sent, "ab\b \bc[Ad\r\n");
    // About one pass for each key that means something, not 210,000.
    EXPECT_LE(fake.line.kernelLooks, 40);
}

TEST_F(InputTest, AStarFloodUnderFossilIsDroppedAndOnADirectLineTyped) {
    for (const int16_t fossil : {1, 0}) {
        s.fossilMode = fossil;
        fake.line.kernelLooks = 0;
        fake.line.arrive(std::string(10'000, '*') + "x\r");
        EXPECT_EQ(read(), fossil == 1 ? "x" : std::string(10'000, '*') + "x");
        if (fossil == 1) {
            EXPECT_LE(fake.line.kernelLooks, 10);
        }
    }
}

// A caller that floods the line with bytes that mean nothing and never
// types is still inactive: the limit ends the session when it ends a silent
// one, with the same last words, and so does the time the caller has left.
TEST_F(InputTest, InactivityAndTheTimeLimitEndAFloodedSessionAsASilentOne) {
    struct Ending {
        std::string lastWords;
        int32_t second = 0;  // of the day
    };
    auto endingOf = [this](int16_t minutesLeft, bool flooded) {
        platform::FakePlatform platform;
        Door door(platform.services);
        door.session = s;
        door.session.minutesLeft = minutesLeft;
        door.session.minutesRemaining = minutesLeft;
        platform.clock.set({2026, 12, 20, 10, 0, 5, 0});
        platform.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8, .speed = 38400,
                                .flowControl = 3});
        // 400 bytes every quarter of a second for ten minutes.
        for (int64_t at = 0; flooded && at < 600'000; at += 250) platform.line.arrive(std::string(400, '\x02'), at);
        EXPECT_THROW(readInput(door, {}), ProcessEnd);
        const platform::LocalTime t = platform.clock.now();
        return Ending{platform.line.sent, t.hour * 3600 + t.minute * 60 + t.second};
    };
    for (const auto& [minutesLeft, lastWords] :
         {std::pair<int16_t, std::string>{999, "Keyboard timeout after 4.0 minutes . . ."},
          std::pair<int16_t, std::string>{3, "Sorry, but your time has expired!"}}) {
        SCOPED_TRACE(lastWords);
        const Ending silent = endingOf(minutesLeft, false);
        const Ending flooded = endingOf(minutesLeft, true);
        EXPECT_NE(silent.lastWords.find(lastWords), std::string::npos) << silent.lastWords;
        EXPECT_EQ(flooded.lastWords, silent.lastWords);
        EXPECT_EQ(flooded.second, silent.second);
    }
}

TEST_F(InputTest, FullEntryRingsTheCallersBellAndDropsTheCharacter) {
    fake.line.arrive("abcdef\r");
    EXPECT_EQ(read({.maxLength = 5, .returnAtLimit = false}), "abcde");
    EXPECT_EQ(fake.line.sent, "abcde\a\r\n");
}

TEST_F(InputTest, ReturnAtLimitEndsTheLineUnlessSuppressed) {
    struct Case {
        int16_t suppress;
        std::string sent;
    };
    for (const Case& k : {Case{0, "x\r\n"}, Case{1, "x"}}) {
        fake.line.sent.clear();
        s.suppressNextNewline = k.suppress;
        fake.line.arrive("xy");
        const ReadInputArgs c{.maxLength = 1};
        EXPECT_EQ(read(c), "x");
        EXPECT_EQ(fake.line.sent, k.sent);
        EXPECT_EQ(s.suppressNextNewline, 0);
        // The second byte waits for the next call.
        EXPECT_EQ(read(c), "y");
    }
}

TEST_F(InputTest, BackspaceErasesOnBothSidesAndDoesNothingOnAnEmptyLine) {
    fake.line.arrive("\b\bab\bc\r");
    EXPECT_EQ(read(), "ac");
    EXPECT_EQ(fake.line.sent, "ab\b \bc\r\n");
    EXPECT_EQ(fake.console.rowText(1).substr(0, 3), "ac ");
}

TEST_F(InputTest, BackspaceWithTheDisplayOffKeepsTheCursorWithTheCaller) {
    s.localDisplay = 0;
    s.ansiActive = -1;  // every echo is positioned at the tracked cursor
    fake.line.arrive("ab\bc\r");
    EXPECT_EQ(read(), "ac");
    // "c" goes where "b" stood.
    EXPECT_NE(fake.line.sent.find("\x1b[1;2fc"), std::string::npos) << fake.line.sent;
}

// 68 + 1 + 8 characters after a two-character prompt: the last one lands in
// column 79 and the word "bbbbbbbb" moves to the next line.
const std::string firstLine = std::string(68, 'a') + " ";
const std::string carried(8, 'b');

const ReadInputArgs afterPrompt{.prompt = "> ", .promptRow = 5, .promptColumn = 1};

TEST_F(InputTest, WordWrapMovesTheLastWordAndJoinsTheLines) {
    fake.line.arrive(firstLine + carried + "cc\r");
    EXPECT_EQ(read(afterPrompt), firstLine + carried + "cc");
    EXPECT_EQ(fake.console.rowText(5), "> " + firstLine + std::string(9, ' '));
    EXPECT_EQ(fake.console.rowText(6), carried + "cc" + std::string(70, ' '));
}

TEST_F(InputTest, BackspaceStepsBackOntoTheWrappedLine) {
    // Eight backspaces empty the new line, the ninth brings back the first
    // line with its blank, the tenth removes the blank.
    fake.line.arrive(firstLine + carried + std::string(10, '\b') + "Z\r");
    EXPECT_EQ(read(afterPrompt), std::string(68, 'a') + "Z");
    EXPECT_EQ(fake.console.rowText(5), "> " + std::string(68, 'a') + "Z" + std::string(9, ' '));
    EXPECT_EQ(fake.console.rowText(6), std::string(80, ' '));
}

TEST_F(InputTest, WordWrapRedrawsEvenWithoutEcho) {
    // With the cursor left in column 80 every character is at the margin.
    fake.line.arrive("ab cd\r");
    EXPECT_EQ(read({.promptRow = 3, .promptColumn = 80, .echoTyped = false}), "ab cd");
    // The wrap's own line end, then the return's.
    EXPECT_EQ(fake.line.sent, "\r\n\r\n");
    EXPECT_EQ(s.cursorRow, 5);
}

TEST_F(InputTest, TheTwentiethWrapEndsTheEntry) {
    // Lines of 78 letters and a blank wrap at their blank.
    const std::string line = std::string(78, 'x') + " ";
    std::string paragraph;
    for (int n = 0; n < 20; ++n) paragraph += line;
    fake.line.arrive(paragraph + "more\r");
    EXPECT_EQ(read(), paragraph);
    EXPECT_EQ(read(), "more");
}

// The door's countdown: one key within 3 seconds, not shown.
const ReadInputArgs waitCountdown{
    .maxLength = 1, .timeoutSeconds = 3, .echoForeground = 0, .prompt = "Wait", .promptColumn = 2, .echoTyped = false};

TEST_F(InputTest, CountdownReturnsMinusOneAfterMoreThanItsSeconds) {
    fake.clock.set({2026, 12, 20, 10, 0, 5, 500});
    readInput(door, waitCountdown);
    EXPECT_EQ(s.inputResult, "-1");
    EXPECT_EQ(secondOfDay(), 10 * 3600 + 9);  // 4 whole seconds after 10:00:05
    EXPECT_EQ(fake.line.sent, "Wait");        // an immediate return ends no line
}

TEST_F(InputTest, CountdownReturnsTheKeyPressedInTimeWithoutShowingIt) {
    fake.clock.set({2026, 12, 20, 10, 0, 5, 500});
    fake.line.arrive("k", 3400);  // 10:00:08.900, 3 seconds after the start
    readInput(door, waitCountdown);
    EXPECT_EQ(s.inputResult, "k");
    EXPECT_EQ(fake.line.sent, "Wait\r\n");
    EXPECT_EQ(fake.console.rowText(1).substr(0, 6), " Wait ");
}

TEST_F(InputTest, TimeOutZeroWaitsForeverAndANegativeOneCountsAsPositive) {
    s.inactivityTimeout = 30000;
    fake.line.arrive("z\r", 3600 * 1000);
    EXPECT_EQ(read(), "z");

    const int32_t start = secondOfDay();
    EXPECT_EQ(read({.timeoutSeconds = -5}), "-1");
    EXPECT_EQ(secondOfDay() - start, 6);
}

// A cursor report that comes late, whole or in pieces, does not stop a
// countdown: the wait runs out as if nothing came.
TEST_F(InputTest, ALateCursorReportDoesNotStopACountdown) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int64_t>> pieces;  // bytes, ms after the start
    } cases[] = {
        {"whole", {{"\x1b[12;1R", 1000}}},
        {"split over two reads", {{"\x1b[1", 1000}, {"2;4", 1400}, {"0R", 1900}}},
        {"two of them", {{"\x1b[12;1R\x1b[13", 500}, {";1R", 1200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [bytes, at] : c.pieces) fake.line.arrive(bytes, at);
        EXPECT_EQ(read({.maxLength = 1, .timeoutSeconds = 3, .echoTyped = false}), "-1");
        EXPECT_FALSE(fake.line.inputWaiting());
    }
}

// The start of a report whose rest never comes is what the caller typed:
// it goes on as keys once it has waited its moment.
TEST_F(InputTest, TheStartOfAReportWhoseRestNeverComesIsTyped) {
    fake.line.arrive("\x1b[12");
    fake.line.arrive("\r", 5000);
    const int64_t start = fake.clock.milliseconds();
    EXPECT_EQ(read({.maxLength = 1, .timeoutSeconds = 3}), "[");
    EXPECT_EQ(fake.clock.milliseconds() - start, CursorReports::holdLimitMs);
    EXPECT_EQ(read(), "12");
}

TEST_F(InputTest, TimeOutAcrossMidnight) {
    fake.clock.set({2026, 12, 20, 23, 59, 58, 0});
    fake.line.arrive("late\r", 60 * 1000);  // what a wait that never times out would get
    EXPECT_EQ(read({.timeoutSeconds = 5}), "-1");
    EXPECT_EQ(fake.clock.now().day, 21);
    EXPECT_EQ(secondOfDay(), 4);
}

// A countdown lasts its seconds through a change of the clocks, either way.
TEST_F(InputTest, TimeOutLastsItsSecondsThroughAChangeOfTheClocks) {
    const int64_t hour = 3'600'000;
    for (const int64_t step : {-hour, hour, hour / -3600, 24 * hour, 1000 - 24 * hour}) {
        fake.line.sent.clear();
        const int64_t start = fake.clock.milliseconds();
        fake.clock.stepTimeOfDay(std::chrono::milliseconds(step), 1500);
        readInput(door, waitCountdown);
        EXPECT_EQ(s.inputResult, "-1") << step;
        EXPECT_EQ(fake.clock.milliseconds() - start, 4000) << step;  // 4 whole seconds
        EXPECT_EQ(fake.line.sent, "Wait") << step;
    }
}

TEST_F(InputTest, InactivityAcrossMidnightEndsTheSession) {
    fake.clock.set({2026, 12, 20, 23, 59, 30, 0});
    s.inactivityTimeout = 60;
    fake.line.arrive("late\r", 120 * 1000);
    EXPECT_THROW(read(), ProcessEnd);
    // 61 seconds of silence, then the pause after the time-out message.
    EXPECT_EQ(secondOfDay(), 31 + 3);
    EXPECT_NE(fake.line.sent.find("Keyboard timeout after 1.0 minutes"), std::string::npos);
}

TEST_F(InputTest, StatusLineIsRefreshedOncePerThirtiethSecond) {
    fake.clock.set({2026, 12, 20, 10, 0, 29, 500});
    // Three characters inside 10:00:30, then ENTER in 10:01:00.
    fake.line.arrive("a", 600);
    fake.line.arrive("b", 700);
    fake.line.arrive("c", 800);
    fake.line.arrive("\r", 31000);
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(statusLineDraws(), 2);
}

TEST_F(InputTest, EntryOnAThirtiethSecondRefreshesAtOnce) {
    fake.clock.set({2026, 12, 20, 10, 0, 0, 0});
    fake.line.arrive("\r");
    read();
    EXPECT_EQ(statusLineDraws(), 1);
}

// A change of the clocks wakes the waiting door, and the status line shows
// the new time of day without waiting for its next refresh.
TEST_F(InputTest, TheStatusLineFollowsAChangeOfTheClocksAtOnce) {
    fake.clock.stepTimeOfDay(std::chrono::minutes(17), 10 * 1000);  // 10:00:15 becomes 10:17:15
    fake.line.arrive("x\r", 20 * 1000);
    EXPECT_EQ(read(), "x");
    EXPECT_EQ(statusLineDraws(), 1);
    EXPECT_EQ(fake.console.rowText(25).substr(74, 5), "10:17");
    EXPECT_EQ(fake.line.sent, "x\r\n");  // the caller's screen is not the status line's
}

TEST_F(InputTest, ALongWaitIsAHandfulOfKernelWaits) {
    s.localMode = 1;
    s.baudRate = "LOCAL";
    s.inactivityTimeout = 30000;
    fake.terminal.type("x\r", 600 * 1000);
    EXPECT_EQ(read(), "x");
    // One wake per status refresh, and the key.
    EXPECT_LE(fake.waiter.waits, 25);
}

TEST_F(InputTest, ARemoteWaitThroughThePortReopenWindowsStaysShort) {
    s.inactivityTimeout = 30000;
    EXPECT_EQ(read({.timeoutSeconds = 300}), "-1");
    EXPECT_LE(fake.waiter.waits, 30);
}

// ESC ends a line only from the local keyboard, and only in chat.
struct EscapeCase {
    const char* name;
    int16_t chatActive;
    bool local;
    std::string expected;
};

class EscapeTest : public RemoteSessionTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, EscapeEndsOnlyALocalChatLine) {
    const EscapeCase& c = GetParam();
    s.chatActive = c.chatActive;
    fake.line.arrive("hi");
    if (c.local) {
        fake.terminal.type("\x1b", 100);
    } else {
        fake.line.arrive("\x1b", 100);
    }
    fake.line.arrive("\r", 1000);
    EXPECT_EQ(read(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Input, EscapeTest,
                         ::testing::Values(EscapeCase{"LocalInChat", 1, true, "\x1b"},
                                           EscapeCase{"LocalOutsideChat", 0, true, "hi"},
                                           EscapeCase{"CallerInChat", 1, false, "hi"}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, EscapeInChatReturnsAtOnceWithoutJoiningOrEndingTheLine) {
    s.chatActive = 1;
    fake.line.arrive(firstLine + carried);
    fake.terminal.type("\x1b", 1000);
    EXPECT_EQ(read(afterPrompt), "\x1b");
    // The prompt, the typing and the wrap, and no final line end.
    EXPECT_EQ(fake.line.sent, "> " + firstLine + carried + std::string(8, ' ') + "\r\n" + carried);
}

TEST_F(InputTest, KeysAreDecodedAsLittleEndianCodes) {
    struct Case {
        std::string key;
        int16_t code;
    };
    for (const Case& c : {Case{"", 0}, Case{"A", 65}, Case{std::string("\0H", 2), 18432},
                          Case{"\xff", 255}, Case{"ab", int16_t('a' + 'b' * 256)}}) {
        decodeKey(door, c.key);
        EXPECT_EQ(s.lastKeyCode, c.code) << c.key;
    }
}

TEST_F(InputTest, LocalKeysCountAsActivity) {
    s.inactivityTimeout = 60;
    // A key every 40 seconds keeps the caller in for two minutes.
    fake.terminal.type("\x1b[A", 40 * 1000);
    fake.terminal.type("\x1b[A", 80 * 1000);
    fake.terminal.type("\r", 120 * 1000);
    EXPECT_NO_THROW(read());
}

TEST_F(InputTest, CarrierLossEndsTheSessionFromTheLoop) {
    fake.line.hangUp(2000);
    EXPECT_THROW(read(), ProcessEnd);
    EXPECT_EQ(secondOfDay(), 10 * 3600 + 7);
}

}  // namespace
}  // namespace vantry
