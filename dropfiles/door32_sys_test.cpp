/*
 * Feeds DOOR32.SYS files to the reader and compares the session fields it fills with expected
 * values. Whole fixture files go through readDropFile, which has to pick this reader by itself,
 * while short generated files go straight to readDoor32Sys. Some tests build a fresh Door for each
 * case; others reread into the fixture's Door, so there each read must overwrite what the last one
 * left. The choice of line is also checked through door32Line and door32UsesStandardStreams, which
 * must agree with what the reader stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "dropfiles/door32_sys.h"
#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/readers.h"
#include "platform/fake/fake_platform.h"
#include "vantry/error_report.h"

namespace dropfiles {
namespace {

using testing::failureOf;
using Lines = std::vector<std::string>;

struct Door32SysTest : ::testing::Test {
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    // Members are built in declaration order, so `fake` has to stay above the reference and the
    // Door that use it.
    Door door{fake.services};

    void place(const Lines& lines) { door.session.dropFilePath = dir.writeLines("DOOR32.SYS", lines); }
    // The first eleven lines of a socket session, with `line` (1-based) changed.
    void placeWith(size_t line, const std::string& text) {
        Lines lines = {"2", "5", "38400", "Some BBS 1.0", "12", "Marta Klein", "Osprey", "50", "87", "1", "3"};
        lines[line - 1] = text;
        place(lines);
    }
};

// Each style as its BBS writes it, with the path the door's configuration
// gives.
struct Door32Style {
    // Also the name of the fixture's folder, so the two must match.
    const char* style;
    const char* dropFile;  // under input/
    // A fossilMode of 1 stands with lineHandle 0 (standard input and output); a descriptor above 0
    // stands with fossilMode 0.
    int16_t comPort, fossilMode, lineHandle, telnetLine;
    const char* baudRate;
    const char* alias;
    int32_t security;
    int16_t minutesLeft, ansiRequested, node, record;
};
const Door32Style door32Styles[] = {
    {"synchronet-socket", "C:\\SBBS\\NODE3\\DOOR32.SYS", 1, 0, 5, 1, "38400", "Osprey", 50, 87, -1, 3, 12},
    {"synchronet-stdio-pty", "C:\\SBBS\\NODE2\\DOOR32.SYS", 1, 1, 0, 1, "38400", "Osprey", 50, 87, -1, 2, 12},
    {"mystic-socket-lf", "C:\\MYSTIC\\TEMP1\\DOOR32.SYS", 1, 0, 7, 1, "115200", "osprey", 255, 120, -1, 1, 4},
    {"enigma-stdio-socket", "C:\\ENIGMA\\DROP\\NODE4\\DOOR32.SYS", 1, 1, 0, 1, "0", "Osprey", 30, 60, -1, 4, 1},
    {"maximus-ng-seconds", "C:\\MAX\\NODE5\\DOOR32.SYS", 1, 0, 9, 1, "57600", "Osprey", 100, 90, -1, 5, 27},
    {"talisman-nine-lines", "C:\\TALISMAN\\TEMP\\DOOR32.SYS", 1, 1, 0, 1, "38400", "Osprey", 20, 45, 0, 0, 3},
    {"local-logon-comm-zero", "C:\\BBS\\NODE1\\DOOR32.SYS", 0, 0, 0, 0, "LOCAL", "Osprey", 255, 60, -1, 1, 1},
};
// The macro must be a string literal, because it is joined to the literal after it before the
// std::string exists.
std::string door32Fixture(const Door32Style& c) {
    return std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/") + c.style + "/input";
}

// Reads the style's file through the reader choice as start-up does, at
// 14:40, and checks what it gave.
void expectStyleRead(Door& session, platform::FakeClock& clock, const Door32Style& c) {
    Session& s = session.session;
    s.dropFilePath = c.dropFile;
    // Set before reading: the format has no logon time, so the 14:40 and minute 880 (14 * 60 + 40)
    // expected below come from this clock.
    clock.set({2026, 12, 20, 14, 40, 0});

    // A failure here leaves only this helper, so the caller's loop still goes on to the next
    // style.
    ASSERT_TRUE(readDropFile(session));

    EXPECT_EQ(s.dropFileKind, DropFileKind::door32Sys);
    EXPECT_EQ(s.userName, "Marta Klein");
    EXPECT_EQ(s.userAlias, c.alias);
    EXPECT_EQ(s.securityLevel, c.security);
    EXPECT_EQ(s.minutesLeft, c.minutesLeft);
    EXPECT_EQ(s.ansiRequested, c.ansiRequested);
    EXPECT_EQ(s.nodeNumber, c.node);
    EXPECT_EQ(s.userRecordNumber, c.record);
    EXPECT_EQ(s.comPort, c.comPort);
    EXPECT_EQ(s.fossilMode, c.fossilMode);
    EXPECT_EQ(s.lineHandle, c.lineHandle);
    EXPECT_EQ(s.telnetLine, c.telnetLine);
    EXPECT_EQ(s.baudRate, c.baudRate);
    // The file has a single rate line, which fills both rate fields, "LOCAL" included.
    EXPECT_EQ(s.lockedBaudRate, c.baudRate);
    EXPECT_EQ(s.logonTime, "14:40");
    EXPECT_EQ(s.logonMinute, 14 * 60 + 40);
    // No line of the format gives a last call, so a fixed date is expected whatever the style.
    EXPECT_EQ(s.lastDateCalled, "01-01-80");
}

TEST_F(Door32SysTest, EachBbsStyleGivesTheCallerAndTheLine) {
    for (const Door32Style& c : door32Styles) {
        SCOPED_TRACE(c.style);
        platform::FakePlatform platform;
        testing::plantFolder(platform.files, door32Fixture(c), "input");
        // Lets the DOS path in the style resolve: C:\SBBS\NODE3\DOOR32.SYS is looked up below
        // input.
        platform.files.drives['C'] = "input";
        Door session(platform.services);

        expectStyleRead(session, platform.clock, c);
    }
}

// The first style again on real folders, where users meet the door.
struct Door32SysRealNodeTest : testing::RealNodeTest {};

TEST_F(Door32SysRealNodeTest, ASynchronetSocketNodeGivesTheCallerAndTheLine) {
    const Door32Style& c = door32Styles[0];
    dir.copyIn(door32Fixture(c), "input");
    // On real folders the drive letter is mapped by this variable instead of the fake's drive
    // table.
    dir.setEnvironment("DRIVE_C", dir.path("input"));

    expectStyleRead(door, fake.clock, c);
}

// Comm type and handle decide the line; the session at the sysop's keyboard
// is the only one without a port.
TEST_F(Door32SysTest, CommTypeAndHandleChooseTheLine) {
    const struct {
        const char* commType;
        const char* handle;  // nullptr: the file ends before the handle line
        int16_t comPort, fossilMode, lineHandle, telnetLine;
        const char* baudRate;
    } cases[] = {
        {"0", "0", 0, 0, 0, 0, "LOCAL"},       {"0", nullptr, 0, 0, 0, 0, "LOCAL"},
        {"0", "-1", 1, 1, 0, 1, "2400"},       {"1", "6", 1, 0, 6, 1, "2400"},
        {"1", "0", 1, 0, 0, 1, "2400"},        {"1", "-1", 1, 0, 0, 1, "2400"},
        {"2", "5", 1, 0, 5, 1, "2400"},        {"2", "-1", 1, 1, 0, 1, "2400"},
        {"2", "0", 1, 1, 0, 1, "2400"},        {" 2 ", "12 ", 1, 0, 12, 1, "2400"},
        {"3", "5", 0, 0, 0, 0, "LOCAL"},       {"telnet", "5", 0, 0, 0, 0, "LOCAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commType) + " / " + (c.handle ? c.handle : "none"));
        // A new session for each case, on the fixture's files, so that it sees what `dir` writes
        // below.
        platform::FakePlatform platform{fake.files, fake.environment};
        Door session(platform.services);
        session.session.dropFilePath =
            c.handle ? dir.writeLines("DOOR32.SYS", {c.commType, c.handle, "2400"})
                     : dir.writeLines("DOOR32.SYS", {c.commType});

        readDoor32Sys(session);

        const Session& s = session.session;
        EXPECT_EQ(s.comPort, c.comPort);
        EXPECT_EQ(s.fossilMode, c.fossilMode);
        EXPECT_EQ(s.lineHandle, c.lineHandle);
        EXPECT_EQ(s.telnetLine, c.telnetLine);
        EXPECT_EQ(s.baudRate, c.handle ? c.baudRate : "LOCAL");
        // This call reads the file again by itself and must agree with the reader: "0" with "-1"
        // is the standard streams, but "1" with "-1" is the serial port and gives false.
        EXPECT_EQ(door32UsesStandardStreams(session.os.files, s.dropFilePath), c.fossilMode == 1);
    }
}

// BBSes on Linux that hand their doors the caller's socket write comm type
// 0 with the socket's descriptor: a remote caller on it when the door was
// started with it open (as this test's standard error), a local session when
// it names nothing or only something the door opened itself.
TEST_F(Door32SysTest, CommTypeZeroWithAnInheritedDescriptorIsARemoteCallerOnIt) {
    const int ownFile = dup(STDERR_FILENO);
    // Duplicated while ownFile is still open, so the two numbers differ; closed at once, this one
    // names nothing by the time the loop uses it.
    const int gone = dup(STDERR_FILENO);
    close(gone);
    for (const int handle : {STDERR_FILENO, ownFile, gone}) {
        const bool inherited = handle == STDERR_FILENO;
        SCOPED_TRACE(handle);
        platform::FakePlatform platform{fake.files, fake.environment};
        Door session(platform.services);
        session.session.dropFilePath = dir.writeLines("DOOR32.SYS", {"0", std::to_string(handle), "19200"});

        readDoor32Sys(session);

        const Session& s = session.session;
        // Asks the rule directly as well, so a failure shows whether the choice of line or the
        // reader's use of it went wrong.
        EXPECT_EQ(door32Line(0, int16_t(handle)), inherited ? Door32Line::descriptor : Door32Line::local);
        EXPECT_EQ(s.comPort, inherited ? 1 : 0);
        EXPECT_EQ(s.lineHandle, inherited ? handle : 0);
        EXPECT_EQ(s.fossilMode, 0);
        EXPECT_EQ(s.baudRate, inherited ? "19200" : "LOCAL");
        EXPECT_EQ(s.telnetLine, inherited ? 1 : 0);
        // False even for the inherited handle: only -1 means the standard streams with comm type
        // 0, and standard error is passed here as a plain descriptor.
        EXPECT_FALSE(door32UsesStandardStreams(session.os.files, s.dropFilePath));
    }
    close(ownFile);
}

// Minutes as most BBSes write them, or seconds as one does; a value above a
// day that is no whole number of minutes stays minutes and may overflow.
TEST_F(Door32SysTest, TimeLeftIsMinutesOrWholeMinutesInSeconds) {
    // Seconds are assumed only above 1440 and when divisible by 60: 1500 gives 25, while 1441
    // leaves a remainder and 1440 is not above a day, so both stay minutes. 45.5 rounds to 46.
    const struct {
        const char* text;
        int16_t minutes;
    } cases[] = {
        {"60", 60},     {"1440", 1440}, {"1500", 25},  {"1441", 1441}, {"3600", 60},
        {"86400", 1440}, {"7200.0", 120}, {"45.5", 46}, {"-5", -5},     {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        placeWith(9, c.text);
        // One Door serves all rows, so the empty text must actively set 0 over the -5 of the row
        // before.
        readDoor32Sys(door);
        EXPECT_EQ(door.session.minutesLeft, c.minutes);
    }
}

TEST_F(Door32SysTest, BadNumbersFollowTheDropFileRules) {
    const struct {
        size_t line;
        const char* text;
        // 6 is an overflow. 40001 is no multiple of 60, so it stays minutes and exceeds 32767;
        // security 40000 passes because that field has 32 bits. Text that is no number is
        // accepted.
        int16_t failure;  // 0: accepted
    } cases[] = {
        {11, "40000", 6},       {9, "40001", 6},  {5, "32768", 6}, {2, "70000", 6},
        {8, "40000", 0},        {3, "2147483648", 6}, {1, "99999", 6},
        {10, "ANSI", 0},        {11, "node 3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " " + c.text);
        placeWith(c.line, c.text);
        EXPECT_EQ(failureOf([&] { readDoor32Sys(door); }), c.failure);
        if (c.failure != 0) {
            EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
            EXPECT_EQ(door.trap.claimedLocation, 32);
        }
    }
    // placeWith starts from the good lines again, so only the emulation is bad: it counts as 0 and
    // the node after it still reads as 3.
    placeWith(10, "ANSI");
    readDoor32Sys(door);
    EXPECT_EQ(door.session.ansiRequested, 0);
    EXPECT_EQ(door.session.nodeNumber, 3);
}

TEST_F(Door32SysTest, EmulationOneAndAboveAsksForColour) {
    // The test is for 1 and above, not for nonzero: "-1" asks for nothing, although -1 is also the
    // value that stores a yes.
    for (const auto& [emulation, requested] :
         std::vector<std::pair<const char*, int16_t>>{{"0", 0}, {"1", -1}, {"2", -1}, {"4", -1}, {"-1", 0}}) {
        SCOPED_TRACE(emulation);
        placeWith(10, emulation);
        readDoor32Sys(door);
        EXPECT_EQ(door.session.ansiRequested, requested);
    }
}

TEST_F(Door32SysTest, AMissingFileIsLoggedAsFileNotFound) {
    door.session.dropFilePath = dir.path("ABSENT/DOOR32.SYS");

    // The failure is reported inside runEntry, which still returns 0.
    EXPECT_EQ(runEntry(door, [&] { readDoor32Sys(door); }), 0);

    EXPECT_NE(fake.terminal.written.find("Error reading System File!!"), std::string::npos);
    // rfind from position 0 tests only the start of the log; what follows "ON " is left open.
    EXPECT_EQ(dir.read("VANTRY.ERR").rfind("Vantry: ERROR #  53  in Line 32  ON ", 0), 0u) << dir.read("VANTRY.ERR");
    // The kind is set although no line could be read.
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::door32Sys);
    EXPECT_FALSE(door32UsesStandardStreams(door.os.files, door.session.dropFilePath));
}

// Nothing is written back, whatever the session did.
TEST_F(Door32SysTest, TheSessionEndLeavesTheFileAsTheBbsWroteIt) {
    placeWith(9, "87");
    const std::string before = dir.read("DOOR32.SYS");
    readDoor32Sys(door);
    // Values a write-back would have to show, 12 against the 87 in the file, so an accidental
    // rewrite would be noticed.
    door.session.minutesRemaining = 12;
    door.session.logoffRequested = 1;

    // Having nothing to write counts as success.
    EXPECT_TRUE(writeDropFile(door));

    EXPECT_EQ(dir.read("DOOR32.SYS"), before);
}

}  // namespace
}  // namespace dropfiles
