/*
 * Sends failures through runEntry and reportError and checks what they leave behind: screen, log
 * line, port, local-mode flags, recorder text and exit code. reportError finishes by throwing
 * ProcessEnd, which runEntry turns into a return value, so a test can go on and inspect the door
 * afterwards. The key wait takes two simulated seconds before the log line is written, so
 * successive reports on one platform carry stamps two seconds apart. Most tests stay in memory;
 * the one on concurrent logging forks real processes.
 */
#include "vantry/error_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"
#include "vantry/session_end.h"
#include "session/trap.h"

namespace vantry {
namespace {

using platform::testing::ScratchDirectory;

// The clock starts at 03:15:08, so a first report that waits its full two seconds is stamped
// 03:15:10, the default time in logLineFor.
class ErrorReportTest : public ::testing::Test {
protected:
    // The line is written after the two-second wait of the screen.
    ErrorReportTest() { fake.clock.set({2026, 12, 20, 3, 15, 8, 0}); }

    // Runs a body that fails with `code` inside a framework operation that
    // had reached `location`.
    int failInFramework(int16_t code, int16_t location) {
        // The failure leaves through the trap, and runEntry then reports it at the location the
        // trap had reached.
        return runEntry(door, [&] {
            Trap trap(door, TrapGroup::framework);
            trap.at(location);
            fail(code);
        });
    }

    static std::string logLineFor(const std::string& codeAndLine, const std::string& time = "03:15:10") {
        return "Vantry: ERROR # " + codeAndLine + "  ON 12-20-2026 AT " + time + "\r\n";
    }

    // Declared before the door, which is built on its services and must be destroyed first.
    platform::FakePlatform fake;
    Door door{fake.services};
};

TEST(ErrorTextTest, KnownCodesHaveTheirTextsAndAllOthersAreUndefined) {
    // Codes 0, 8, 12 and 77 have no table entry, and -53 shows that the sign counts in the lookup;
    // these fall through to the fallback text.
    const struct {
        int16_t code;
        const char* text;
    } cases[] = {
        {1, "NEXT without FOR"},  {7, "Out of Memory"},     {9, "Subscript out of range"},
        {53, "File not found"},   {62, "Input Past End"},   {68, "Device unavailable"},
        {75, "Path/File access error"}, {76, "Path not found"},
        {0, "Undefined error"},   {8, "Undefined error"},   {12, "Undefined error"},
        {77, "Undefined error"},  {-53, "Undefined error"},
    };
    for (const auto& c : cases) EXPECT_STREQ(errorText(c.code), c.text) << "code " << c.code;
}

TEST_F(ErrorReportTest, TrappedFailureIsLoggedWithItsCodeAndLocationAndEndsWithExitCodeZero) {
    EXPECT_EQ(failInFramework(53, 10), 0);
    EXPECT_EQ(fake.files.read("VANTRY.ERR"), logLineFor(" 53  in Line 10"));
}

// The BBS gets the last code stored (a logoff's), whichever way the process
// ends after it: the orderly end, a trapped failure or one that escaped.
TEST(ProcessEndTest, EveryWayOutCarriesTheLastStoredCodeToTheEntry) {
    const std::vector<std::pair<const char*, std::function<void(Door&)>>> waysOut = {
        {"terminate", [](Door& door) { terminate(door); }},
        {"reportError", [](Door& door) { reportError(door, 53, 10); }},
        {"escaped failure", [](Door&) { throw platform::Failure{61}; }},
    };
    const struct {
        // Stored in this order before the door ends. The pairs {1, 62} and {62, 1} show that the
        // last code wins, not the largest or the first.
        std::vector<uint8_t> stored;
        int exitCode;
    } cases[] = {{{}, 0}, {{62}, 62}, {{1, 62}, 62}, {{62, 1}, 1}};
    for (const auto& wayOut : waysOut) {
        for (const auto& c : cases) {
            // A new platform for each combination, since a stored code would otherwise still be
            // there for the next one.
            platform::FakePlatform fake;
            Door door(fake.services);
            for (uint8_t code : c.stored) fake.dos.storeExitCode(code);
            EXPECT_EQ(runEntry(door, [&] { wayOut.second(door); }), c.exitCode)
                << wayOut.first << " after " << c.stored.size();
        }
    }
}

TEST_F(ErrorReportTest, ScreenShowsLargeErrorAndTheTextAboveAborting) {
    failInFramework(62, 60);

    int lit = 0;
    for (int row = 1; row <= 23; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const platform::Cell cell = fake.console.cell(row, col);
            if (cell.character != '#') continue;
            ++lit;
            EXPECT_TRUE(row >= 8 && row <= 15 && col >= 20 && col <= 67) << row << "," << col;
            EXPECT_EQ(cell.attribute, 207) << row << "," << col;
        }
    }
    // Each of the six letters has cells of its own.
    for (int letter = 0; letter < 6; ++letter) {
        int inLetter = 0;
        for (int row = 8; row <= 15; ++row) {
            // Each letter owns eight columns: letter 0 has 20 to 27, letter 5 has 60 to 67.
            for (int col = 20 + 8 * letter; col < 28 + 8 * letter; ++col) inLetter += fake.console.cell(row, col).character == '#';
        }
        EXPECT_GT(inLetter, 0) << "letter " << letter;
    }
    EXPECT_GT(lit, 0);

    const std::string message = "Input Past End  Aborting.......";
    // Columns count from 1 but the string from 0, so column 20 is index 19.
    EXPECT_EQ(fake.console.rowText(20).substr(19, message.size()), message);
    // The screen asks for colour 28, which is 16 for blinking plus 12 for light red; in the cell
    // blinking is the top bit, so 0x80 + 0x0C.
    EXPECT_EQ(fake.console.cell(20, 20).attribute, 0x8C);  // blinking light red
    // The error text has 14 characters in columns 20 to 33, two blanks follow, and "Aborting"
    // starts in column 36 in bright white.
    EXPECT_EQ(fake.console.cell(20, 20 + 14 + 2).attribute, 0x0F);
    EXPECT_NE(fake.terminal.written.find('\a'), std::string::npos);
    EXPECT_TRUE(fake.line.sent.empty());
}

TEST_F(ErrorReportTest, OnlyFailuresReadingTheStartFilesTurnLocalModeOn) {
    const struct {
        int16_t location;
        // Only the seven exact locations switch the session to local; 45 and 73 lie close to them
        // and -10 differs by its sign alone.
        bool local;
    } cases[] = {{10, true}, {20, true}, {30, true}, {40, true}, {50, true}, {60, true}, {70, true},
                 {0, false}, {45, false}, {73, false}, {120, false}, {1100, false}, {-10, false}};
    for (const auto& c : cases) {
        platform::FakePlatform platform;
        // reportError sets the local flags but does not reset them, so a door used twice would
        // carry them into the next case.
        Door fresh(platform.services);
        runEntry(fresh, [&] { reportError(fresh, 53, c.location); });
        EXPECT_EQ(fresh.session.localMode, c.local ? 1 : 0) << "location " << c.location;
        EXPECT_EQ(fresh.session.localDisplay, c.local ? -1 : 0) << "location " << c.location;
    }
}

TEST_F(ErrorReportTest, NegativeNumbersAreLoggedWithTheirSign) {
    runEntry(door, [&] { reportError(door, 8, -5); });
    runEntry(door, [&] { reportError(door, -2, 9912); });
    EXPECT_EQ(fake.files.read("VANTRY.ERR"), logLineFor(" 8  in Line-5") + logLineFor("-2  in Line 9912", "03:15:12"));
}

TEST_F(ErrorReportTest, EntryMapsEachWayOutToItsCode) {
    // An orderly end goes past the reporter, so it gives its own code and logs nothing.
    EXPECT_EQ(runEntry(door, [] { throw ProcessEnd{62}; }), 62);
    EXPECT_TRUE(fake.files.read("VANTRY.ERR").empty());

    EXPECT_EQ(runEntry(door, [] { throw platform::Failure{61}; }), 0);  // no trap: location 0
    // bad_alloc is logged as code 7 and other standard exceptions as 5. As bad_alloc is itself a
    // std::exception, runEntry has to catch it first.
    EXPECT_EQ(runEntry(door, [] { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(runEntry(door, [] { throw std::out_of_range("substr"); }), 0);
    EXPECT_EQ(fake.files.read("VANTRY.ERR"),
              logLineFor(" 61  in Line 0") + logLineFor(" 7  in Line 0", "03:15:12") +
                  logLineFor(" 5  in Line 0", "03:15:14"));
}

TEST_F(ErrorReportTest, InnermostTrapClaimsTheFailureWithItsOwnGroupsLocation) {
    runEntry(door, [&] {
        Trap outer(door, TrapGroup::framework);
        outer.at(13);
        // Declared last, so unwinding leaves this trap first and its location 30 is the one
        // reported.
        Trap reader(door, TrapGroup::dropReader);
        reader.at(30);
        fail(62);
    });
    EXPECT_EQ(fake.files.read("VANTRY.ERR"), logLineFor(" 62  in Line 30"));
    // Location 13 does not switch to local mode, so this too shows that 30 was used.
    EXPECT_EQ(door.session.localMode, 1);
}

// A failure the door handles itself passes the traps on its way to the
// handler; none of them may keep it, or the next real failure would be
// reported at the handled one's location.
TEST_F(ErrorReportTest, AFailureTheDoorHandlesLeavesNoTrapClaimed) {
    runEntry(door, [&] {
        // attempt swallows the failure and answers false; a body that runs to its end gives true.
        const bool done = attempt(door, [&] {
            Trap reader(door, TrapGroup::dropReader);
            reader.at(40);
            fail(62);
        });
        EXPECT_FALSE(done);
        EXPECT_FALSE(door.trap.claimed);
        EXPECT_TRUE(attempt(door, [] {}));
        Trap framework(door, TrapGroup::framework);
        framework.at(1205);
        // A claim left over from the handled failure would log location 40 here and also turn
        // local mode on.
        fail(53);
    });
    EXPECT_EQ(fake.files.read("VANTRY.ERR"), logLineFor(" 53  in Line 1205"));
    EXPECT_EQ(door.session.localMode, 0);  // not a failure reading the start files
}

TEST_F(ErrorReportTest, WaitsTwoSecondsUnlessTheSysopPressesAKey) {
    const int64_t start = fake.clock.milliseconds();
    failInFramework(53, 10);
    EXPECT_EQ(fake.clock.milliseconds() - start, 2000);

    platform::FakePlatform platform;
    Door pressed(platform.services);
    const int64_t before = platform.clock.milliseconds();
    // The key comes 500 ms into the wait, which returns as soon as it reads it, so the whole
    // report takes 500 ms instead of 2000.
    platform.terminal.type("x", 500);
    runEntry(pressed, [&] { reportError(pressed, 53, 10); });
    EXPECT_EQ(platform.clock.milliseconds() - before, 500);
}

// Bytes the caller sent that nobody reads, and a line that hung up, leave
// the key wait asleep: it wakes for the console alone, a few times at most.
TEST_F(ErrorReportTest, TheKeyWaitHeedsTheConsoleAloneWhateverTheLineDoes) {
    fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
    fake.line.arrive("unread bytes", 0);
    fake.line.hangUp(100);
    const int64_t start = fake.clock.milliseconds();
    failInFramework(57, 1140);
    EXPECT_EQ(fake.clock.milliseconds() - start, 2000);
    // The elapsed time would be 2000 ms even for a loop that kept waking, so the number of waits
    // is what shows that it slept.
    EXPECT_LE(fake.waiter.waits, 3);
}

TEST_F(ErrorReportTest, ReleasesAnOpenPortWithoutHangingUp) {
    fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
    failInFramework(57, 1140);
    // The whole list is compared, so an extra action such as a hang-up would fail the test.
    EXPECT_EQ(fake.line.actions, (std::vector<std::string>{"open 1 direct", "close"}));
    EXPECT_TRUE(fake.line.sent.empty());
}

// Two processes share one real error log: the lock that keeps their lines
// whole is the system's, so this test stays on a real folder. The log is in
// the current folder, which only the child processes enter.
class RealErrorLogTest : public ErrorReportTest {
protected:
    const ScratchDirectory directory{ScratchDirectory::Unentered{}};
};

TEST_F(RealErrorLogTest, TwoProcessesLoggingAtOnceLeaveOnlyWholeLines) {
    constexpr int entriesEach = 200;
    std::vector<pid_t> children;
    // Each child logs a code of its own; the pattern below accepts exactly these two.
    for (int16_t code : {11, 13}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The log's name is relative, so a child that cannot enter the folder must stop before
            // it writes elsewhere.
            if (chdir(directory.path().c_str()) != 0) _exit(1);
            platform::FakePlatformOnRealFiles platform;
            Door child(platform.services);
            // runEntry catches the ProcessEnd of each report, which lets one process log many
            // times.
            for (int i = 0; i < entriesEach; ++i) runEntry(child, [&] { reportError(child, code, 2000); });
            // Ends the child at once; it must not return into the test runner it was forked from
            // or run the parent's exit handlers.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::istringstream log(directory.read("VANTRY.ERR"));
    // getline removes the line feed, so the carriage return remains to be matched. Date and time
    // are left open, as the children run on platforms whose clocks this test does not set.
    const std::regex whole("Vantry: ERROR #  1[13]  in Line 2000  ON \\d\\d-\\d\\d-\\d{4} AT \\d\\d:\\d\\d:\\d\\d\r");
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
    // Whole lines alone would not reveal a lost entry; the count of 400 does.
    EXPECT_EQ(lines, 2 * entriesEach);
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// Keeps what the error reporter tells the application.
struct RecordingRecorder : SessionRecorder {
    std::vector<std::string> failures;
    std::vector<SessionEnd> ends;
    void sessionEnded(const Door&, SessionEnd end) override { ends.push_back(end); }
    void sessionFailed(const Door&, const std::string& failure) override { failures.push_back(failure); }
};

TEST_F(ErrorReportTest, AFailureThatNamesItsFileShowsFileAndReasonAndTheRecorderGetsTheSameWhileTheLogLineStays) {
    auto owned = std::make_unique<RecordingRecorder>();
    // Taken before ownership moves to the door; it stays valid while the door keeps the recorder.
    RecordingRecorder& recorder = *owned;
    door.recorder = std::move(owned);
    const std::string missing = "/bbs/NODE1/DOOR.SYS";
    runEntry(door, [&] {
        Trap trap(door, TrapGroup::framework);
        trap.at(10);
        // Opening the missing file throws a failure that carries the path and the system's reason,
        // which whatFailed joins with a colon.
        platform::TextReader reader(door.os.files, missing);
    });
    const std::string detail = missing + ": No such file or directory";
    const std::string row21 = fake.console.rowText(21);
    // The detail has 46 characters, within the limit of 60, so it is printed from column 20 and
    // fits on the row.
    EXPECT_NE(row21.find(detail), std::string::npos) << row21;
    EXPECT_NE(fake.console.rowText(20).find("File not found  Aborting......."), std::string::npos);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0], "File not found (error 53 at location 10): " + detail);
    // The detail goes to the screen and the recorder; the log line keeps its fixed form.
    EXPECT_EQ(fake.files.read("VANTRY.ERR"), logLineFor(" 53  in Line 10"));
}

TEST_F(ErrorReportTest, WhatFailedNamesTheDropFileForAReaderFailureThatNamesNothingElse) {
    door.session.dropFilePath = "C:\\NODE1\\DOOR.SYS";
    fake.files.drives['C'] = "/bbs";
    // Sets by hand the state that a failure claimed by a drop file reader's trap leaves behind.
    door.trap.claimed = true;
    door.trap.group = TrapGroup::dropReader;
    // The failure names no file, so the drop file path stands in, resolved through the drive
    // mapping: C: becomes /bbs.
    EXPECT_EQ(whatFailed(door, platform::Failure{6}), "/bbs/NODE1/DOOR.SYS");
    // A file named by the failure itself takes precedence over the drop file.
    EXPECT_EQ(whatFailed(door, platform::Failure{75, "/x/IN", "Permission denied"}), "/x/IN: Permission denied");
    door.trap.group = TrapGroup::framework;
    // Outside the drop file groups the path is not used, although it is still set; what remains is
    // the reason, or nothing.
    EXPECT_EQ(whatFailed(door, platform::Failure{6}), "");
    EXPECT_EQ(whatFailed(door, platform::Failure{5, "", "bad argument"}), "bad argument");
}

TEST_F(ErrorReportTest, WithoutAnythingNamedRowTwentyOneStaysBlank) {
    // No subject, no reason and a framework trap give an empty detail, so showFailure skips row
    // 21.
    failInFramework(6, 1000);
    EXPECT_EQ(fake.console.rowText(21), std::string(80, ' '));
}

}  // namespace
}  // namespace vantry
