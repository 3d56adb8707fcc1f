/*
 * Runs startUp against fake platform services and checks both of its outcomes: a ready session,
 * judged by the session's fields and the actions on the line, and an ended process, judged by the
 * exit code, the screen, the log and the time that passed. The fixture's start tells the two
 * apart, and configure writes the configuration file that most remote cases begin with. Tests that
 * run a table of cases either build a new platform and Door for each case or reset the shared ones
 * by hand, since startUp leaves its results in the Door.
 */
#include "vantry/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/real_platform.h"
#include "vantry/framework_fixture_for_tests.h"

namespace vantry {
namespace {

using Actions = std::vector<std::string>;

// The caller's name is the tenth line, and the 1 in COM1: is the port that the "open 1 ..."
// actions show.
const std::string doorSys = "COM1:\r\n19200\r\n8\r\n1\r\n19200\r\nY\r\nN\r\nY\r\nY\r\nAnn Smith\r\n";

class StartUpTest : public testing::FrameworkTest {
protected:
    // The expected values below come from this time: 9 * 60 + 5 = 545 for the minutes, and 122026
    // for the date.
    StartUpTest() { fake.clock.set({2026, 12, 20, 9, 5, 30, 0}); }

    int start(const std::string& commandLine) {
        door.commandLine = commandLine;
        bool ready = false;
        const int code = run([&] {
            // The two lines after this call run only when startUp comes back. An end inside it
            // skips them, so the flag stays false and run's own code is returned.
            startUp(door);
            ready = true;
            throw ProcessEnd{-1};
        });
        return ready ? -1 : code;  // -1: start-up returned a ready session
    }
    // A configuration file naming `dropFile`.
    std::string configure(const std::string& dropFile, const std::string& more = "") {
        // The blanks around "Local BBS" and "Sam" are there to be trimmed; the sysop's full name
        // must come out as "Sam Sysop".
        fake.files.write("TV.CFG", dropFile + "\r\nLocal BBS \r\n Sam \r\nSysop\r\n" + more);
        return "TV.CFG";
    }
};

// No configuration file is written for these cases, so each start gets through the switches and
// then fails on the file. The session's fields can still be examined afterwards.
TEST_F(StartUpTest, CommandLineSwitchesAreWordsOfTheirOwn) {
    const struct {
        const char* commandLine;
        const char* configPath;
        int16_t irq;
        int16_t fossil;
    } cases[] = {
        {"C:\\DOOR\\TV.CFG /10", "C:\\DOOR\\TV.CFG", 10, 0},
        {"C:\\DOOR\\TV.CFG /4", "C:\\DOOR\\TV.CFG", 4, 0},
        {"C:\\DOOR\\TV.CFG /FD", "C:\\DOOR\\TV.CFG", 0, 1},
        {"C:\\DOOR\\TV.CFG /FD /5", "C:\\DOOR\\TV.CFG", 0, 1},  // the first "/" is that of /FD
        {"C:\\DOOR\\TV.CFG /5 /FD", "C:\\DOOR\\TV.CFG", 5, 1},
        {"/USR/LOCAL/BBS/TOLVEX.CFG", "/USR/LOCAL/BBS/TOLVEX.CFG", 0, 0},
        {"/FDATA/DOOR.CFG /3", "/FDATA/DOOR.CFG", 3, 0},
        {"TV.CFG /%IRQ%", "TV.CFG", 7, 0},
        {"TV.CFG %IRQ% /3", "TV.CFG", 7, 0},
        {"TV.CFG %IRQ% *", "TV.CFG", 7, 0},
        {"TV.CFG %IRQ%", "TV.CFG", 0, 0},  // needs a "/" or a "*" with it
    };
    for (const auto& c : cases) {
        // A new platform for each case keeps one case's VANTRY.ERR and switches out of the next.
        platform::FakePlatform platform;
        platform.environment.set("IRQ", "7");
        Door starting(platform.services);
        starting.commandLine = c.commandLine;
        EXPECT_EQ(runEntry(starting, [&] { startUp(starting); }), 0) << c.commandLine;
        EXPECT_EQ(starting.session.configPath, c.configPath) << c.commandLine;
        EXPECT_EQ(starting.session.irqNumber, c.irq) << c.commandLine;
        EXPECT_EQ(starting.session.fossilMode, c.fossil) << c.commandLine;
        // Not one of them is a local session: each went on to the missing file.
        EXPECT_EQ(starting.session.baudRate, "") << c.commandLine;
        // A find result of 0 means that the log begins with this text. Error 53 is the missing
        // file, and 10 is the number the trap was given before the configuration was read.
        EXPECT_EQ(platform.files.read("VANTRY.ERR").find("Vantry: ERROR #  53  in Line 10  ON"), 0u) << c.commandLine;
    }
}

TEST_F(StartUpTest, LocalSessionAtTheSysopsKeyboard) {
    char program[] = "tolvex";
    char local[] = "local";
    char* argv[] = {program, local};
    // The word goes through platform::commandLine as a program's arguments would, which shows that
    // a lower-case "local" is accepted.
    ASSERT_EQ(start(platform::commandLine(2, argv)), -1);

    const Session& s = door.session;
    EXPECT_EQ(s.userName, "SysOp");
    EXPECT_EQ(s.firstName, "SysOp");
    EXPECT_EQ(s.minutesLeft, 999);
    EXPECT_EQ(s.timesOn, 1);
    EXPECT_EQ(s.boardName, "Local");
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.localMode, 1);
    EXPECT_EQ(s.localDisplay, -1);
    EXPECT_EQ(s.ansiActive, -1);
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.logonTime, "09:05");
    EXPECT_EQ(s.logonMinute, 545);
    EXPECT_EQ(s.lastDateCalled, "122026");
    EXPECT_EQ(s.baudRate, "LOCAL");
    EXPECT_EQ(s.lockedBaudRate, "LOCAL");
    EXPECT_EQ(s.startMinute, 545);
    // In seconds: 32400 + 300 + 30 = 32730.
    EXPECT_EQ(s.lastActivity, 9 * 3600 + 5 * 60 + 30);
    EXPECT_EQ(s.lineEnd, "\r\n");
    EXPECT_EQ(s.escapeText, "\x1b");
    EXPECT_EQ(s.backspaceText, "\b");
    // A local session must leave the line alone, so not even an open is recorded.
    EXPECT_TRUE(fake.line.actions.empty());
    // Only the BBS's signals can raise it here; they end the session too.
    EXPECT_TRUE(door.carrierEventEnabled);
    EXPECT_NE(fake.console.rowText(24), std::string(80, ' '));  // the status line
}

TEST_F(StartUpTest, RemoteSessionOpensThePortAndWatchesTheCarrier) {
    fake.files.write("DOOR.SYS", doorSys);
    ASSERT_EQ(start(configure("DOOR.SYS") + " /4"), -1);
    const Session& s = door.session;
    EXPECT_EQ(s.boardName, "Local BBS");
    EXPECT_EQ(s.sysopFullName, "Sam Sysop");
    EXPECT_EQ(s.firstName, "Ann");
    EXPECT_EQ(s.localMode, 0);
    EXPECT_EQ(s.irqNumber, 4);
    // "direct" because there is no /FD on the command line; the /4 only sets the IRQ number.
    EXPECT_EQ(fake.line.actions, Actions{"open 1 direct"});
    EXPECT_TRUE(door.carrierEventEnabled);
    // startUp clears the event just before it enables it, so a new session must not begin with one
    // pending.
    EXPECT_FALSE(fake.line.carrierEventRaised());
    ASSERT_NE(door.configFile, nullptr);  // left open for the door's own lines
}

TEST_F(StartUpTest, PlaceholdersAreExpandedOnceEachAndInsertedAsTheyAre) {
    fake.environment.set("PCBDRIVE", "c:");
    fake.environment.set("PCBDIR", "\\pcb");
    fake.environment.set("PCBNODE", "3");
    // Upper-casing lets %pcbdrive% match. The first %PCBNODE% becomes 3 and the second stays, and
    // %WCNODEID%, which is not set, vanishes.
    fake.files.write("TV.CFG", "  %pcbdrive%%PCBDIR%\\N%PCBNODE%\\%PCBNODE%%WCNODEID%\\door.sys \r\nB\r\nS\r\nO\r\n");
    // The result does not matter here: the path is stored before the drop file, which is not
    // written, is looked for.
    start("TV.CFG");
    EXPECT_EQ(door.session.dropFilePath, "c:\\pcb\\N3\\%PCBNODE%\\DOOR.SYS");
}

TEST_F(StartUpTest, ConfigurationFileMissingOrShortGoesToTheErrorTrap) {
    const struct {
        const char* content;  // nullptr: no file at all
        const char* logged;
    } cases[] = {
        {nullptr, "Vantry: ERROR #  53  in Line 10  ON"},
        {"DOOR.SYS\r\nBoard\r\nSam\r\n", "Vantry: ERROR #  62  in Line 10  ON"},
    };
    for (const auto& c : cases) {
        platform::FakePlatform platform;
        Door starting(platform.services);
        if (c.content) platform.files.write("TV.CFG", c.content);
        starting.commandLine = "TV.CFG";
        EXPECT_EQ(runEntry(starting, [&] { startUp(starting); }), 0);
        EXPECT_EQ(platform.files.read("VANTRY.ERR").find(c.logged), 0u) << platform.files.read("VANTRY.ERR");
        EXPECT_EQ(starting.session.localMode, 1);
        EXPECT_NE(platform.console.rowText(20).find("Aborting......."), std::string::npos);
    }
}

TEST_F(StartUpTest, NoConfigurationPathEndsAfterThreeSeconds) {
    const int64_t before = fake.clock.milliseconds();
    EXPECT_EQ(start(""), 0);
    // The message has 41 characters, so centred in 80 columns it starts after (80 - 41) / 2 = 19
    // blanks.
    EXPECT_EQ(fake.console.rowText(20).find("No Configuration file has been specified!"), 19u);
    EXPECT_GT(bigLetterCells(), 0);
    EXPECT_EQ(fake.clock.milliseconds() - before, 3000);
    // This refusal is not a failure that goes through the error trap, so nothing is logged.
    EXPECT_FALSE(fake.files.exists("VANTRY.ERR"));
    EXPECT_TRUE(fake.line.actions.empty());
}

TEST_F(StartUpTest, UnrecognisedDropFileNameEndsWithTheThreeLines) {
    const int64_t before = fake.clock.milliseconds();
    // No NODE1.TXT is written: the name alone leads to the refusal. It comes before any port is
    // opened, so the caller is sent nothing.
    EXPECT_EQ(start(configure("NODE1.TXT")), 0);
    const int row = rowHolding("Configuration error!  You must specify the path to one of the following:");
    ASSERT_GT(row, 0) << screenText();
    EXPECT_EQ(fake.console.rowText(row + 1).find("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"), 0u);
    EXPECT_EQ(fake.console.rowText(row + 2).find("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"), 0u);
    EXPECT_EQ(fake.clock.milliseconds() - before, 3000);
    EXPECT_EQ(fake.line.sent, "");
    EXPECT_TRUE(fake.line.actions.empty());
}

TEST_F(StartUpTest, DosOlderThanThreeIsRefused) {
    // The configuration file is good, so only the DOS version can cause the refusal; the empty
    // configPath below shows that the switches were not read.
    fake.dos.major = 2;
    EXPECT_EQ(start(configure("DOOR.SYS")), 0);
    EXPECT_NE(fake.terminal.written.find("This program requires the use of DOS 3.x and above!!"), std::string::npos);
    EXPECT_EQ(door.session.configPath, "");  // nothing after the refusal ran
    EXPECT_EQ(fake.line.sent, "");
}

TEST_F(StartUpTest, FossilDriverThatDoesNotAnswerEndsWithTheThankYou) {
    fake.files.write("DOOR.SYS", doorSys);
    fake.line.fossilAnswer = 0;
    const int64_t before = fake.clock.milliseconds();
    EXPECT_EQ(start(configure("DOOR.SYS") + " /FD"), 0);
    // The port is opened before the missing driver is noticed, and it has to be closed again
    // before the process ends.
    EXPECT_EQ(fake.line.actions, (Actions{"open 1 fossil", "close"}));
    EXPECT_EQ(fake.clock.milliseconds() - before, 5000);
    EXPECT_NE(fake.line.sent.find("Fossil driver not initialized!"), std::string::npos);
    EXPECT_NE(fake.line.sent.find("Thank you for using"), std::string::npos);
}

TEST_F(StartUpTest, FossilDriverThatAnswersIsUsed) {
    fake.files.write("DOOR.SYS", doorSys);
    ASSERT_EQ(start(configure("DOOR.SYS") + " /FD"), -1);
    // A status other than the 0 of the test before lets the session go on, and the line stays
    // open.
    EXPECT_EQ(door.session.fossilStatus, 6484);
    EXPECT_EQ(fake.line.actions, Actions{"open 1 fossil"});
    EXPECT_TRUE(door.carrierEventEnabled);
}

// A DOOR32.SYS names the line: an inherited descriptor, standard input and
// output, or a serial port; whatever the comm type, the line speaks telnet
// where it is a socket, unless VANTRY_TELNET says otherwise, and
// VANTRY_TELNET can make any other line a telnet one.
TEST_F(StartUpTest, Door32SysOpensTheLineItNamesAndTelnetAsChosen) {
    // Standard error stands for a socket the door inherits; a descriptor the
    // test opens later is none the door was given.
    const int ownFile = dup(STDERR_FILENO);
    const std::string ownFileHandle = "0\r\n" + std::to_string(ownFile) + "\r\n";
    // An empty action list means that no line was opened; the start still returns a ready session.
    // Of the telnet choices, "0" takes telnet away and "1" adds it, while "yes" leaves the result
    // as if unset.
    const struct {
        const char* dropFile;
        const char* firstLines;
        const char* switches;
        const char* telnetChoice;  // VANTRY_TELNET; nullptr: unset
        Actions actions;
    } cases[] = {
        {"DOOR32.SYS", "2\r\n5\r\n", "", nullptr, {"open 1 inherited 5 telnet"}},
        {"DOOR32.SYS", "2\r\n-1\r\n", "", nullptr, {"open 1 fossil telnet"}},
        {"DOOR32.SYS", "0\r\n-1\r\n", "", nullptr, {"open 1 fossil telnet"}},
        {"DOOR32.SYS", "0\r\n2\r\n", "", nullptr, {"open 1 inherited 2 telnet"}},
        {"DOOR32.SYS", ownFileHandle.c_str(), "", nullptr, {}},
        {"DOOR32.SYS", "1\r\n0\r\n", "", nullptr, {"open 1 direct telnet"}},
        {"DOOR32.SYS", "1\r\n6\r\n", "", "0", {"open 1 inherited 6"}},
        {"DOOR32.SYS", "0\r\n0\r\n", "", nullptr, {}},
        {"DOOR32.SYS", "2\r\n5\r\n", "", "0", {"open 1 inherited 5"}},
        {"DOOR32.SYS", "2\r\n5\r\n", "", "yes", {"open 1 inherited 5 telnet"}},
        {"DOOR.SYS", nullptr, " /FD", "1", {"open 1 fossil telnet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.firstLines ? c.firstLines : c.dropFile) + (c.telnetChoice ? c.telnetChoice : "-"));
        // The cases share one Door and one fake platform, so the session, the recorded actions and
        // the telnet choice are set anew each time; nullopt removes a choice left by the case
        // before.
        door.session = Session{};
        fake.line.actions.clear();
        fake.environment.set("VANTRY_TELNET", c.telnetChoice ? std::optional<std::string>(c.telnetChoice) : std::nullopt);
        fake.files.write(c.dropFile, c.firstLines ? std::string(c.firstLines) + "38400\r\nSome BBS\r\n1\r\nAnn Smith\r\n"
                                                 : doorSys);
        const int code = start(configure(c.dropFile) + c.switches);
        EXPECT_EQ(code, -1);
        EXPECT_EQ(fake.line.actions, c.actions);
        EXPECT_EQ(door.session.userName, "Ann Smith");
    }
    // The loop uses only EXPECT checks, which do not leave the test, so a failed case still gets
    // here.
    close(ownFile);
}

}  // namespace
}  // namespace vantry
