/*
 * Drives the whole PCBOARD.SYS reader and writer over a copied board and compares session fields
 * and raw file bytes. A test typically patches the files, calls read(), changes the session, calls
 * write() and looks at what reached the files. read() has to come before write(), because the
 * writer replaces fields inside the record kept in pcbSysRecord and finds the user file through
 * the path and record number that reading set. Offsets count from 0, within the 128-byte drop
 * record or the 400-byte user records.
 */
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dropfiles/caller_log.h"
#include "dropfiles/pcboard_support_for_tests.h"
#include "dropfiles/trap_names.h"

namespace dropfiles {
namespace {

using testing::failureOf;
using testing::fieldOf;
using testing::FieldReading;
using testing::PcboardNode;
using testing::word;

// These are the names the test's directory uses; the session reaches the same files under C:\PCB.
const char* const pcbSys = "input/PCB/PCBOARD.SYS";
const char* const users = "input/PCB/MAIN/USERS";
const char* const pcbDat = "input/PCB/PCBOARD.DAT";
const char* const callerLog = "input/PCB/MAIN/CALLER";

// A single-node PCBoard 14.5 board, the sysop logged on at the keyboard.
template <typename Node>
struct PcboardSysOn : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so patched files do not leak into the
    // next one. The node must stay declared before s, which refers into it.
    Node node{"pcboard-sys/02-pcb145-single-node-local", "C:\\PCB\\PCBOARD.SYS"};
    Session& s = node.door.session;

    void read() { readPcboardSys(node.door); }
    void write() { writePcboardSys(node.door); }
    std::string file(const std::string& name) { return node.dir.read(name); }
};
using PcboardSysTest = PcboardSysOn<PcboardNode>;
// The same board on real folders, where users meet the door.
using PcboardSysRealNodeTest = PcboardSysOn<testing::RealPcboardNode>;

TEST_F(PcboardSysTest, TheDropRecordTheBoardFilesAndTheCallersUserRecordFillTheSession) {
    read();

    // Most values are the record's own, but some are converted: 32767 K becomes 33553408 bytes,
    // which needs 32 bits, and the last date on, 940314, becomes 03-14-94, while the last scan
    // date stays as stored.
    const testing::FieldCase cases[] = {
        {"dropFileKind", fieldOf(&Session::dropFileKind), "1"},
        {"localDisplay", fieldOf(&Session::localDisplay), "-1"},
        {"printerOn", fieldOf(&Session::printerOn), "0"},
        {"pageBell", fieldOf(&Session::pageBell), "-1"},
        {"callerAlarm", fieldOf(&Session::callerAlarm), "-1"},
        {"pcbSysopFlag (blank, PCBOARD.DAT line 78 -1)", fieldOf(&Session::pcbSysopFlag), "X"},
        {"errorCorrected", fieldOf(&Session::errorCorrected), "0"},
        {"graphicsMode", fieldOf(&Session::graphicsMode), "Y"},
        {"ansiRequested", fieldOf(&Session::ansiRequested), "-1"},
        {"nodeChatFlag", fieldOf(&Session::nodeChatFlag), "A"},
        {"lockedBaudRate", fieldOf(&Session::lockedBaudRate), "38400"},
        {"baudRate", fieldOf(&Session::baudRate), "LOCAL"},
        {"userRecordNumber", fieldOf(&Session::userRecordNumber), "1"},
        {"firstName", fieldOf(&Session::firstName), "Walt"},
        {"userPassword", fieldOf(&Session::userPassword), "LETMEIN"},
        {"logonMinute", fieldOf(&Session::logonMinute), "540"},
        {"minutesUsed", fieldOf(&Session::minutesUsed), "-3"},
        {"logonTime", fieldOf(&Session::logonTime), "09:00"},
        {"timeAllowed", fieldOf(&Session::timeAllowed), "1440"},
        {"bytesAllowed", fieldOf(&Session::bytesAllowed), std::to_string(32767 * 1024)},
        {"currentConference", fieldOf(&Session::currentConference), std::string(1, '\0')},
        {"pcbLanguage", fieldOf(&Session::pcbLanguage), "    "},
        {"userName", fieldOf(&Session::userName), "WALT KESSLER"},
        {"minutesLeft", fieldOf(&Session::minutesLeft), "1437"},
        {"nodeNumber (blank node byte)", fieldOf(&Session::nodeNumber), "0"},
        {"comPort", fieldOf(&Session::comPort), "1"},
        {"pcbDatPath", fieldOf(&Session::pcbDatPath), "C:\\PCB\\PCBOARD.DAT"},
        {"usersFilePath", fieldOf(&Session::usersFilePath), "C:\\PCB\\MAIN\\USERS"},
        {"callerLogPath", fieldOf(&Session::callerLogPath), "C:\\PCB\\MAIN\\CALLER"},
        {"userCity", fieldOf(&Session::userCity), "MINOT, ND"},
        {"dataPhone", fieldOf(&Session::dataPhone), "701-555-0101"},
        {"homePhone", fieldOf(&Session::homePhone), "701-555-0102"},
        {"lastDateCalled", fieldOf(&Session::lastDateCalled), "03-14-94"},
        {"expertMode", fieldOf(&Session::expertMode), "Y"},
        {"defaultProtocol", fieldOf(&Session::defaultProtocol), "Z"},
        {"lastScanDate", fieldOf(&Session::lastScanDate), "940314"},
        {"securityLevel", fieldOf(&Session::securityLevel), "110"},
        {"timesOn", fieldOf(&Session::timesOn), "1764"},
        {"pageLength", fieldOf(&Session::pageLength), "24"},
        {"totalUploads", fieldOf(&Session::totalUploads), "210"},
        {"totalDownloads", fieldOf(&Session::totalDownloads), "95"},
        {"userComment (not stripped)", fieldOf(&Session::userComment), "SYSOP" + std::string(25, ' ')},
        {"elapsedTimeOn", fieldOf(&Session::elapsedTimeOn), "0"},
        {"expirationDate", fieldOf(&Session::expirationDate), "000000"},
    };
    testing::expectFields(s, cases);
    // The kept record must equal the file byte for byte, since the writer hands back every byte it
    // does not replace.
    EXPECT_EQ(std::string(s.pcbSysRecord.begin(), s.pcbSysRecord.end()), file(pcbSys));
}

TEST_F(PcboardSysRealNodeTest, BackToTheBoardOnlyTheDoorsFieldsChangeInBothRecords) {
    const std::string pcbSysBefore = file(pcbSys);
    const std::string usersBefore = file(users);
    read();
    s.localDisplay = 0;
    s.pageBell = 0;
    s.graphicsMode = "N";
    s.minutesUsed = 7;
    // Reading fills minutesLeft from offset 109, but the writer puts minutesRemaining there, so
    // the test has to set it.
    s.minutesRemaining = 30;
    s.pcbLanguage = " EN ";
    s.securityLevel = 120;
    s.timesOn = 1765;
    s.totalDownloads = 65536 + 96;  // only the low 16 bits fit
    s.userComment = "A COMMENT LONGER THAN THE THIRTY CHARACTERS";

    write();

    std::string expectedSys = pcbSysBefore;
    expectedSys.replace(0, 2, " 0");
    expectedSys.replace(4, 2, " 0");
    expectedSys.replace(8, 1, "X");
    expectedSys.replace(11, 1, "N");
    expectedSys.replace(54, 2, word(7));
    // The language is trimmed before it is stored, so " EN " loses its leading blank and is padded
    // on the right to four bytes.
    expectedSys.replace(80, 4, "EN  ");
    expectedSys.replace(109, 2, word(30));
    EXPECT_EQ(file(pcbSys), expectedSys);
    EXPECT_EQ(s.bytesAllowed, 32767);  // the allowance is in K from the write on

    // Fields the test leaves alone must survive the round trip too: the last date on goes from
    // 940314 to 03-14-94 and back to 940314.
    std::string expectedUsers = usersBefore;
    expectedUsers[107] = char(120);
    expectedUsers.replace(108, 2, word(1765));
    expectedUsers.replace(113, 2, word(96));
    // The field is 30 bytes wide, so the longer text is cut there and cannot run into the bytes
    // behind it.
    expectedUsers.replace(123, 30, "A COMMENT LONGER THAN THE THIR");
    EXPECT_EQ(file(users), expectedUsers);
    // Only a logoff adds to the caller log; a plain return must not create one.
    EXPECT_FALSE(node.dir.exists(callerLog));
}

// The door has put its exchange partner's node (10) into nodeNumber; the
// entry still goes to the log of the board's own node, here the one log of
// a board without nodes.
TEST_F(PcboardSysTest, LoggingOffBlanksTheDropRecordAndAddsFourLinesToTheBoardsCallerLog) {
    const std::string usersBefore = file(users);
    read();
    s.nodeNumber = 10;
    s.logoffRequested = 1;
    s.minutesUsed = 7;
    s.timesOn = 1765;

    write();

    // Four two-byte switches (-1, 0, -1, -1) and the one-byte flag X make 9 bytes; 119 blanks fill
    // the record up to 128.
    EXPECT_EQ(file(pcbSys), "-1 0-1-1X" + std::string(119, ' '));
    // A log line is a fixed record of 64 bytes: text padded to 62, then CR and LF.
    auto line = [](std::string text) {
        text.resize(62, ' ');
        return text + "\r\n";
    };
    EXPECT_EQ(file(callerLog), line("      Logged off from (Tolvex)") + line("      Minutes Used: 7") +
                                   line("12-20-26 (10:00) (0) WALT KESSLER Off Normally") +
                                   line(std::string(62, '*')));
    // The user record is written before the writer chooses between logoff and return, so the new
    // call count is saved here as well.
    EXPECT_EQ(file(users).substr(108, 2), word(1765));
    // From byte 400 on, the file belongs to other callers and must be untouched.
    EXPECT_EQ(file(users).substr(400), usersBefore.substr(400));
    EXPECT_FALSE(node.dir.exists(std::string(callerLog) + "10"));
}

TEST_F(PcboardSysTest, ACallerLogEndingInAPartRecordGetsItsNewLinesOverIt) {
    read();
    // Node byte 1 makes the log's name end in 1.
    node.patch(pcbSys, 111, "\x01");
    read();
    const std::string earlier = std::string(62, 'e') + "\r\n";
    // The log holds 64 + 7 = 71 bytes, one whole record and a part of a second. New lines start at
    // the last whole-record boundary, offset 64, and so cover the part.
    node.dir.write(std::string(callerLog) + "1", earlier + "cut off");
    s.logoffRequested = 1;
    s.minutesUsed = -2;

    write();

    const std::string log = file(std::string(callerLog) + "1");
    // One old record and four new ones make 320 bytes. The assertion ends the test on a shorter
    // log, before a substr could start past its end and throw.
    ASSERT_EQ(log.size(), 5u * 64);
    EXPECT_EQ(log.substr(0, 64), earlier);
    EXPECT_EQ(log.substr(64 + 6, 16), "Logged off from ");
    // A negative number puts its minus sign where a positive one has a blank, as in "Minutes Used:
    // 7".
    EXPECT_EQ(log.substr(128, 21), "      Minutes Used:-2");
    // Date, time and their blanks take 17 characters, so the node in brackets starts at column 17
    // of the fourth record.
    EXPECT_EQ(log.substr(192 + 17, 3), "(1)");
}

struct RecordCase {
    const char* name;
    size_t offset;
    std::string bytes;
    const char* line78;
    FieldReading value;
    std::string expected;
};

TEST_F(PcboardSysTest, RecordFieldsAreConvertedByTheirOwnRules) {
    // NUL bytes are built with an explicit length, because a plain literal would end at the first
    // NUL and patch nothing. Node byte 200 must stay 200 and not turn negative, as it would in a
    // signed byte.
    const RecordCase cases[] = {
        {"connect rate Local upper-cased", 18, "Local", "-1", fieldOf(&Session::baudRate), "LOCAL"},
        {"connect rate blank-padded", 18, " 2400", "-1", fieldOf(&Session::baudRate), "2400"},
        {"blank sysop flag, line 78 0", 8, " ", "0", fieldOf(&Session::pcbSysopFlag), ""},
        {"sysop flag kept over line 78", 8, "N", "-1", fieldOf(&Session::pcbSysopFlag), "N"},
        {"K bytes allowed 100", 63, word(100), "0", fieldOf(&Session::bytesAllowed), "102400"},
        {"error-corrected link", 9, "-1", "0", fieldOf(&Session::errorCorrected), "1"},
        {"graphics other than Y", 11, "7", "0", fieldOf(&Session::ansiRequested), "0"},
        {"node byte 1", 111, "\x01", "0", fieldOf(&Session::nodeNumber), "1"},
        {"node byte NUL", 111, std::string(1, '\0'), "0", fieldOf(&Session::nodeNumber), "0"},
        {"node byte 200", 111, "\xc8", "0", fieldOf(&Session::nodeNumber), "200"},
        {"port digit 0", 125, "0", "0", fieldOf(&Session::comPort), "0"},
        {"full name padded with NULs", 84, "WALT KESSLER" + std::string(13, '\0'), "0", fieldOf(&Session::userName),
         "WALT KESSLER"},
        {"first name between NULs", 25, std::string(2, '\0') + "Walt" + std::string(9, '\0'), "0",
         fieldOf(&Session::firstName), "Walt"},
        {"connect rate NUL-padded", 18, std::string("2400") + '\0', "0", fieldOf(&Session::baudRate), "2400"},
        {"negative minutes used", 54, word(-12), "0", fieldOf(&Session::minutesUsed), "-12"},
    };
    const std::string pcbSysBefore = file(pcbSys);
    for (const RecordCase& c : cases) {
        // Starting from the untouched record keeps one case's patch out of the next.
        node.dir.write(pcbSys, pcbSysBefore);
        node.patch(pcbSys, c.offset, c.bytes);
        node.replaceLine(pcbDat, 78, c.line78);
        // A new Session drops what the previous case read, and with it the drop file path, which
        // therefore has to be set again.
        s = Session{};
        s.dropFilePath = "C:\\PCB\\PCBOARD.SYS";
        read();
        EXPECT_EQ(c.value(s), c.expected) << c.name;
    }
}

TEST_F(PcboardSysTest, TheCallerLogIsNamedForTheBoardsNode) {
    read();
    EXPECT_EQ(callerLogName(s), "C:\\PCB\\MAIN\\CALLER");
    node.patch(pcbSys, 111, "\x03");
    read();
    // The log follows the node byte in the kept record, so it ends in 3 although nodeNumber says
    // 10.
    s.nodeNumber = 10;
    EXPECT_EQ(callerLogName(s), "C:\\PCB\\MAIN\\CALLER3");
}

TEST_F(PcboardSysTest, AnEmptyConnectRateEndsTheDoorWithoutAMessage) {
    node.patch(pcbSys, 18, "     ");
    // With the user file gone, a reader that went on past the empty rate would fail with error 53
    // instead of ending the door.
    node.dir.remove(users);  // never reached
    EXPECT_THROW(read(), vantry::ProcessEnd);
    EXPECT_EQ(node.fake.console.rowText(19).find("Error"), std::string::npos);
}

// The damage done to a fresh node, with the error code and the trap location it must lead to.
struct FailureCase {
    const char* name;
    std::function<void(PcboardNode&)> damage;
    int16_t code;
    int16_t location;
};

TEST_F(PcboardSysTest, FileFaultsReachTheErrorTrapAtTheirStep) {
    // The location tells which step failed: 50 for the drop record, 60 for PCBOARD.DAT, 70 for the
    // user record. Records count from 1, so 0 is refused just like a number past the end.
    const FailureCase cases[] = {
        {"PCBOARD.SYS missing", [](PcboardNode& n) { n.dir.remove(pcbSys); }, 53, 50},
        {"PCBOARD.SYS cut short", [](PcboardNode& n) { n.dir.write(pcbSys, n.dir.read(pcbSys).substr(0, 100)); }, 62,
         50},
        {"PCBOARD.DAT missing", [](PcboardNode& n) { n.dir.remove(pcbDat); }, 53, 60},
        {"PCBOARD.DAT of 118 lines",
         [](PcboardNode& n) {
             auto lines = platform::testing::splitLines(n.dir.read(pcbDat));
             lines.resize(118);
             n.dir.write(pcbDat, testing::crlf(lines));
         },
         62, 60},
        {"user file missing", [](PcboardNode& n) { n.dir.remove(users); }, 53, 70},
        {"record beyond the user file", [](PcboardNode& n) { n.patch(pcbSys, 23, word(5)); }, 63, 70},
        {"record 0", [](PcboardNode& n) { n.patch(pcbSys, 23, word(0)); }, 63, 70},
    };
    for (const FailureCase& c : cases) {
        // Each case gets its own node, so neither damaged files nor a claimed location carry over.
        PcboardNode fresh{"pcboard-sys/02-pcb145-single-node-local", "C:\\PCB\\PCBOARD.SYS"};
        c.damage(fresh);
        EXPECT_EQ(failureOf([&] { readPcboardSys(fresh.door); }), c.code) << c.name;
        EXPECT_EQ(fresh.door.trap.claimedLocation, c.location) << c.name;
    }
}

TEST_F(PcboardSysTest, ThePcbdatVariableNamesTheBoardFile) {
    node.dir.write("elsewhere/BOARD.DAT", file(pcbDat));
    node.replaceLine("elsewhere/BOARD.DAT", 29, "C:\\PCB\\MAIN\\USERS2");
    // The first record moves to the end, so record 1 of USERS2 is another caller's. Level 20
    // instead of 110 then proves which file was read.
    node.dir.write("input/PCB/MAIN/USERS2", file(users).substr(400) + file(users).substr(0, 400));
    node.fake.environment.set("PCBDAT", node.dir.path("elsewhere/BOARD.DAT"));

    read();

    EXPECT_EQ(s.pcbDatPath, node.dir.path("elsewhere/BOARD.DAT"));
    EXPECT_EQ(s.usersFilePath, "C:\\PCB\\MAIN\\USERS2");
    EXPECT_EQ(s.securityLevel, 20);  // the first record of USERS2 is Nora's
}

// A board whose user file has grown past 32767 records: the word is the
// record number without a sign.
TEST_F(PcboardSysTest, ARecordNumberAbove32767FindsItsOwnRecord) {
    const std::string caller = file(users).substr(0, 400);
    std::string grown = file(users);
    // The file grows to 40000 records of 400 bytes, the added ones filled with NULs.
    grown.resize(40000ull * 400, '\0');
    node.dir.write(users, grown);
    // Record 40000 starts at 39999 * 400, as the first record starts at 0.
    node.patch(users, 39999ull * 400, caller);
    // In the signed 16-bit session field 40000 becomes -25536; the conversion to an unsigned word
    // turns it back into 40000 when the record is looked up.
    node.patch(pcbSys, 23, word(40000));
    read();
    s.timesOn = 2;
    write();
    EXPECT_EQ(file(users).substr(39999ull * 400 + 108, 2), word(2));
    // An unchanged size shows that the record was replaced in place and not appended.
    EXPECT_EQ(file(users).size(), 40000ull * 400);
}

// A value without a one-byte character stops the writer before either file
// has changed.
TEST_F(PcboardSysTest, AValueThatHasNoCharacterStopsTheWriterBeforeItWrites) {
    // The two fields differ in width, so a case sets one of the member pointers and leaves the
    // other null.
    struct Case {
        const char* name;
        int32_t Session::*field32;
        int16_t Session::*field16;
        int value;
    };
    const Case cases[] = {
        {"security level 256", &Session::securityLevel, nullptr, 256},
        {"security level -1", &Session::securityLevel, nullptr, -1},
        {"page length 300", nullptr, &Session::pageLength, 300},
    };
    const std::string pcbSysBefore = file(pcbSys);
    const std::string usersBefore = file(users);
    for (const Case& c : cases) {
        // Reading again puts valid values back, so each case has just one bad value.
        read();
        if (c.field32) s.*c.field32 = c.value;
        if (c.field16) s.*c.field16 = int16_t(c.value);
        // The file holds 1437 here, so a drop record written in spite of the error would show up
        // in the comparison below.
        s.minutesRemaining = 1;
        EXPECT_EQ(failureOf([&] { write(); }), 5) << c.name;
        EXPECT_EQ(node.door.trap.claimedLocation, 9921) << c.name;
        EXPECT_EQ(file(pcbSys), pcbSysBefore) << c.name;
        EXPECT_EQ(file(users), usersBefore) << c.name;
        // Clears the claimed location, so the next case cannot pass on the one left by this case.
        node.door.trap = vantry::TrapState{};
    }
}

}  // namespace
}  // namespace dropfiles
