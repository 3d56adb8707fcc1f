/*
 * Runs the USERS.SYS reader and writer on a sample PCBoard node and checks both the session and
 * the files left on disk. Each fixture copies the four files before the test body runs, so a test
 * can build its expected file from the old bytes plus the few that should differ. Writing depends
 * on reading first, because the reader leaves the raw record in the session and the writer patches
 * that record. The later tests damage files or session values and check the error code together
 * with the trap location.
 */
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dropfiles/day_number.h"
#include "dropfiles/pcboard_support_for_tests.h"
#include "dropfiles/trap_names.h"

namespace dropfiles {
namespace {

using testing::failureOf;
using testing::fieldOf;
using testing::longWord;
using testing::PcboardNode;
using testing::word;

// These name the files inside the test folder; the door itself gets the DOS path,
// C:\PCB\NODE1\USERS.SYS for the first.
const char* const usersSys = "input/PCB/NODE1/USERS.SYS";
const char* const pcbSys = "input/PCB/NODE1/PCBOARD.SYS";
const char* const users = "input/PCB/MAIN/USERS";
const char* const callerLog = "input/PCB/MAIN/CALLER1";
constexpr size_t callersRecord = 4 * 400;  // record 5

// Node 1 of a PCBoard 15.2 board: a 1231-byte USERS.SYS of NUL-ended fields
// with an alias, a 144-byte PCBOARD.SYS.
template <typename Node>
struct UsersSysOn : ::testing::Test {
    Node node{"users-sys/01-pcb152-node1-com1-alias", "C:\\PCB\\NODE1\\USERS.SYS"};
    Session& s = node.door.session;
    // Members initialise in order, so node must stay declared above these copies, which are read
    // from its folder.
    const std::string usersSysBefore = node.dir.read(usersSys);
    const std::string pcbSysBefore = node.dir.read(pcbSys);
    const std::string usersBefore = node.dir.read(users);
    const std::string callerLogBefore = node.dir.read(callerLog);

    void read() { readUsersSys(node.door); }
    void write() { writeUsersSys(node.door); }
    std::string file(const std::string& name) { return node.dir.read(name); }
    // Clears what an earlier round left in the session, the drop-file path included, so the path
    // is set again. Files on disk are not restored.
    void restart() {
        s = Session{};
        s.dropFilePath = "C:\\PCB\\NODE1\\USERS.SYS";
    }
};
using UsersSysTest = UsersSysOn<PcboardNode>;
// The same node on real folders, where users meet the door.
using UsersSysRealNodeTest = UsersSysOn<testing::RealPcboardNode>;

TEST_F(UsersSysTest, TheDoorRecordThePcboardSysBesideItAndTheUserRecordFillTheSession) {
    read();

    // The dates keep different forms: lastDateCalled is MM-DD-YY, while lastScanDate and
    // expirationDate are YYMMDD.
    const testing::FieldCase cases[] = {
        {"dropFileKind", fieldOf(&Session::dropFileKind), "2"},
        {"usersSysVersion", fieldOf(&Session::usersSysVersion), "1520"},
        {"userName", fieldOf(&Session::userName), "MARY ELLEN SHAW"},
        {"userCity", fieldOf(&Session::userCity), "BILLINGS, MT"},
        {"userPassword", fieldOf(&Session::userPassword), "QUILTER"},
        {"dataPhone (NULs after it)", fieldOf(&Session::dataPhone), "406-555-0155"},
        {"homePhone (NULs after it)", fieldOf(&Session::homePhone), "406-555-0156"},
        {"expertMode", fieldOf(&Session::expertMode), "N"},
        {"defaultProtocol", fieldOf(&Session::defaultProtocol), "Z"},
        {"securityLevel", fieldOf(&Session::securityLevel), "40"},
        {"timesOn", fieldOf(&Session::timesOn), "733"},
        {"pageLength", fieldOf(&Session::pageLength), "23"},
        {"totalUploads", fieldOf(&Session::totalUploads), "44"},
        {"totalDownloads", fieldOf(&Session::totalDownloads), "389"},
        {"usersSysLong154", fieldOf(&Session::usersSysLong154), "0"},
        {"userComment", fieldOf(&Session::userComment), "QUILTING CONF MODERATOR"},
        {"elapsedTimeOn", fieldOf(&Session::elapsedTimeOn), "0"},
        {"userinfoValue10", fieldOf(&Session::userinfoValue10), "0"},
        {"usersSysLong228", fieldOf(&Session::usersSysLong228), std::to_string(0x01700000)},
        {"usersSysLong232", fieldOf(&Session::usersSysLong232), std::to_string(0x00300000)},
        {"usersSysByte236", fieldOf(&Session::usersSysByte236), "0"},
        {"messagesLeft", fieldOf(&Session::messagesLeft), "96"},
        {"userAlias", fieldOf(&Session::userAlias), "LACEWING"},
        {"baudRate", fieldOf(&Session::baudRate), "28800"},
        {"lockedBaudRate", fieldOf(&Session::lockedBaudRate), "38400"},
        {"errorCorrected", fieldOf(&Session::errorCorrected), "1"},
        {"pcbSysopFlag (line 78 0)", fieldOf(&Session::pcbSysopFlag), ""},
        {"userRecordNumber", fieldOf(&Session::userRecordNumber), "5"},
        {"firstName", fieldOf(&Session::firstName), "Mary"},
        {"logonTime", fieldOf(&Session::logonTime), "18:30"},
        {"minutesLeft", fieldOf(&Session::minutesLeft), "63"},
        {"nodeNumber", fieldOf(&Session::nodeNumber), "1"},
        {"comPort", fieldOf(&Session::comPort), "1"},
        {"minutesUsed (not taken)", fieldOf(&Session::minutesUsed), "0"},
        {"pcbLanguage (not taken)", fieldOf(&Session::pcbLanguage), ""},
        {"lastDateCalled", fieldOf(&Session::lastDateCalled), "03-12-94"},
        {"lastScanDate", fieldOf(&Session::lastScanDate), "940310"},
        {"expirationDate", fieldOf(&Session::expirationDate), "951231"},
    };
    testing::expectFields(s, cases);
}

TEST_F(UsersSysRealNodeTest, BackToTheBoardEachFileChangesOnlyInTheDoorsFields) {
    read();
    s.securityLevel = 50;
    s.timeDeducted = 5;
    // With no logoff requested, these 9 minutes go to PCBOARD.SYS but stay out of the minutes
    // today in USERS.SYS: 5 deducted + 0 elapsed = 5.
    s.minutesUsed = 9;
    s.minutesRemaining = 20;
    // No expected file below contains XX, so a language changed in the session must not reach the
    // disk.
    s.pcbLanguage = "XX";

    write();

    // Starting from the whole old file also proves that the bytes after the 285-byte record, and
    // the last date on at 132, are left alone.
    std::string expected = usersSysBefore;
    expected[39] = 1;
    expected.replace(134, 5, "10:00");  // its NUL after it kept
    expected.replace(145, 2, word(50));
    expected.replace(220, 2, word(5));  // minutes of earlier calls only
    EXPECT_EQ(file(usersSys), expected);  // the alias NUL-padded as it came

    std::string expectedSys = pcbSysBefore;
    expectedSys.replace(54, 2, word(9));
    expectedSys.replace(109, 2, word(20));
    EXPECT_EQ(file(pcbSys), expectedSys);

    std::string expectedUsers = usersBefore;
    // The level is a single byte here, at 1600 + 107 = 1707, though USERS.SYS holds it in two.
    expectedUsers[callersRecord + 107] = char(50);
    EXPECT_EQ(file(users), expectedUsers);
    EXPECT_EQ(file(callerLog), callerLogBefore);
}

TEST_F(UsersSysTest, LoggingOffARemoteCallerDatesTheRecordAndWritesTheCallerLog) {
    read();
    s.logoffRequested = 1;
    s.localMode = 0;
    // The log line expected below still says (1), so the logged node must not be taken from this
    // field.
    s.nodeNumber = 10;  // the exchange partner's node
    s.timeDeducted = 5;
    s.minutesUsed = 9;

    write();

    const std::string record = file(usersSys);
    EXPECT_EQ(record.substr(132, 2), word(dayNumber(2026, 12, 20)));
    // Logging off adds this call's minutes: 5 deducted + 0 elapsed + 9 used = 14.
    EXPECT_EQ(record.substr(220, 2), word(14));
    // 9 characters and 119 blanks fill the 128-byte record; the rest of the 144-byte file is kept.
    EXPECT_EQ(file(pcbSys), "-1 0 0 0 " + std::string(119, ' ') + pcbSysBefore.substr(128));
    const std::string log = file(callerLog);
    // A logoff appends four 64-byte records. The one compared below is the third, at 128: 49
    // characters of text, 13 blanks and CR LF.
    ASSERT_EQ(log.size(), callerLogBefore.size() + 4 * 64);
    EXPECT_EQ(log.substr(0, callerLogBefore.size()), callerLogBefore);
    EXPECT_EQ(log.substr(callerLogBefore.size() + 128, 64),
              "12-20-26 (10:00) (1) MARY ELLEN SHAW Off Normally" + std::string(13, ' ') + "\r\n");
}

TEST_F(UsersSysTest, LoggingOffALocalCallerLeavesTheCallerLogAlone) {
    read();
    s.logoffRequested = 1;
    s.localMode = 1;
    write();
    EXPECT_EQ(file(pcbSys).substr(0, 128), "-1 0 0 0 " + std::string(119, ' '));
    EXPECT_EQ(file(callerLog), callerLogBefore);
}

TEST_F(UsersSysTest, Version1499IsTheOlderLayoutWithoutAnAlias) {
    // One below the 1500 limit. The file is still long enough for an alias, so the version alone
    // selects the short layout.
    node.patch(usersSys, 0, word(1499));
    read();
    EXPECT_EQ(s.usersSysVersion, 1499);
    EXPECT_EQ(s.userAlias, "");
    EXPECT_EQ(s.userName, "MARY ELLEN SHAW");
    // Set to show that a session alias is not written into a layout that has no field for it.
    s.userAlias = "SOMEONE";

    write();

    const std::string record = file(usersSys);
    EXPECT_EQ(record.substr(258), usersSysBefore.substr(258));
    EXPECT_EQ(record[39], 1);
}

TEST_F(UsersSysTest, AnAliasMarkedByAZeroByteOrCharacterIsEmptyAndGoesBackAsNuls) {
    // The zero byte is built with a count because a "\0" literal would convert to an empty string.
    for (const std::string& marker : {std::string("0"), std::string(1, '\0')}) {
        restart();
        node.dir.write(usersSys, usersSysBefore);
        node.patch(usersSys, 258, marker);
        read();
        EXPECT_EQ(s.userAlias, "");
        write();
        // The marker goes back as read, and the 26 bytes after it lose the alias that was on disk:
        // 1 + 26 = 27.
        EXPECT_EQ(file(usersSys).substr(258, 27), marker + std::string(26, '\0'));
    }
}

TEST_F(UsersSysTest, AnAliasTooLongForItsFieldStillEndsWithItsTerminator) {
    read();
    s.userAlias = std::string(30, 'A');
    write();
    // The field is 26 bytes wide, so 25 of the 30 letters fit before the NUL.
    EXPECT_EQ(file(usersSys).substr(259, 26), std::string(25, 'A') + std::string(1, '\0'));
    EXPECT_EQ(file(usersSys).substr(285), usersSysBefore.substr(285));
}

// One BBS writes version 1530 into a file of the older layout.
TEST_F(UsersSysTest, ALaterVersionInAFileOfTheOlderLayoutIsReadAndWrittenAsThatLayout) {
    // At 258 bytes the file is below the 285 the alias layout needs, so version 1530 does not
    // select it.
    node.dir.write(usersSys, usersSysBefore.substr(0, 258));
    node.patch(usersSys, 0, word(1530));
    const std::string before = file(usersSys);
    read();
    EXPECT_EQ(s.usersSysVersion, 1530);
    EXPECT_EQ(s.userAlias, "");
    EXPECT_EQ(s.userName, "MARY ELLEN SHAW");

    write();

    const std::string record = file(usersSys);
    // Writing the long record would have grown the file to 285 bytes.
    ASSERT_EQ(record.size(), 258u);
    EXPECT_EQ(record[39], 1);
    // Covers bytes 40 to 133, stopping just before the time at 134, which each write renews.
    EXPECT_EQ(record.substr(40, 94), before.substr(40, 94));
}

TEST_F(UsersSysTest, APcboardSysTooShortForItsRecordEndsTheDoorWithAMessage) {
    // One byte short of the 128-byte record. This ends the door with a message, whereas a missing
    // file raises a trapped error, as tested below.
    node.dir.write(pcbSys, pcbSysBefore.substr(0, 127));
    EXPECT_THROW(read(), vantry::ProcessEnd);
    EXPECT_NE(node.fake.console.rowText(19).find("Error reading PCBOARD.SYS"), std::string::npos);
}

// The damage is done before reading; code is the error expected, and location the step the reader
// had last set on its trap.
struct FailureCase {
    const char* name;
    std::function<void(PcboardNode&)> damage;
    int16_t code;
    int16_t location;
};

TEST_F(UsersSysTest, FileFaultsReachTheErrorTrapAtTheirStep) {
    const FailureCase cases[] = {
        {"PCBOARD.SYS missing", [](PcboardNode& n) { n.dir.remove(pcbSys); }, 53, 80},
        {"user record beyond the file", [](PcboardNode& n) { n.patch(pcbSys, 23, word(6)); }, 63, 100},
        {"USERS.SYS missing", [](PcboardNode& n) { n.dir.remove(usersSys); }, 53, 110},
        {"USERS.SYS shorter than the older layout",
         [](PcboardNode& n) {
             n.dir.write(usersSys, n.dir.read(usersSys).substr(0, 200));
         },
         62, 110},
    };
    for (const FailureCase& c : cases) {
        // Each case gets its own node, so neither damaged files nor a claimed trap location carry
        // over.
        PcboardNode fresh{"users-sys/01-pcb152-node1-com1-alias", "C:\\PCB\\NODE1\\USERS.SYS"};
        c.damage(fresh);
        EXPECT_EQ(failureOf([&] { readUsersSys(fresh.door); }), c.code) << c.name;
        EXPECT_EQ(fresh.door.trap.claimedLocation, c.location) << c.name;
    }
}

// Nothing is written when any one value cannot be: the user file,
// PCBOARD.SYS and USERS.SYS stay as the BBS left them.
TEST_F(UsersSysTest, AValueThatCannotBeWrittenStopsTheWriterBeforeAnyFileChanges) {
    struct Case {
        const char* name;
        std::function<void(Session&)> set;
        int16_t code;
    };
    const Case cases[] = {
        {"byte 236 of 300", [](Session& s) { s.usersSysByte236 = 300; }, 5},
        {"page length 256", [](Session& s) { s.pageLength = 256; }, 5},
        {"security level 256 for the user record", [](Session& s) { s.securityLevel = 256; }, 5},
        {"minutes today beyond 16 bits",
         [](Session& s) {
             // Each number fits in 16 bits, but their sum, 33000, is above 32767.
             s.timeDeducted = 30000;
             s.elapsedTimeOn = 3000;
         },
         6},
    };
    for (const Case& c : cases) {
        // Drops the bad value of the previous case. The files need no restoring, since a stopped
        // writer has changed none.
        restart();
        read();
        c.set(s);
        EXPECT_EQ(failureOf([&] { write(); }), c.code) << c.name;
        // The values are checked under the writer's first location, before the user record is
        // written.
        EXPECT_EQ(node.door.trap.claimedLocation, 9924) << c.name;
        EXPECT_EQ(file(usersSys), usersSysBefore) << c.name;
        EXPECT_EQ(file(pcbSys), pcbSysBefore) << c.name;
        EXPECT_EQ(file(users), usersBefore) << c.name;
        // Clears the claimed location, so the next case is judged by its own failure.
        node.door.trap = vantry::TrapState{};
    }
}

TEST_F(UsersSysTest, TheExpirationDayNumberFollowsTheSessionsDate) {
    read();
    s.expirationDate = "000000";
    write();
    EXPECT_EQ(file(usersSys).substr(222, 2), word(0));
    // No second read is needed: the record stays in the session and each write patches it again.
    s.expirationDate = "960229";
    write();
    EXPECT_EQ(file(usersSys).substr(222, 2), word(dayNumber(1996, 2, 29)));
    s.expirationDate = "270630";  // beyond 32767, and a year below 80
    write();
    // 46567 is 0xB5E7, stored low byte first and kept as an unsigned pattern in the two bytes.
    EXPECT_EQ(file(usersSys).substr(222, 2), std::string("\xe7\xb5", 2));  // 46567
    EXPECT_EQ(file(usersSys).substr(250, 8), longWord(1742) + longWord(96));  // message counters kept
}

}  // namespace
}  // namespace dropfiles
