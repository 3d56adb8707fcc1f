#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "platform/fake/fake_platform.h"

namespace dropfiles {
namespace {

using testing::failureOf;
using testing::fieldOf;
using platform::testing::splitLines;
using Lines = std::vector<std::string>;

// A whole USERINFO.DAT whose every value is already in the form the writer
// gives back, so that a round trip changes line 8 only.
const Lines fullUserinfo = {
    "Ruth Calloway", "14400", "8", "Y", "Y", "09:05 03/15/94", "09:12 03/15/94", "45", "N", "-3", "12", "REGULAR",
    "60", "1", "RUTHIE", "N", "40000", "-7", "03/14/94",
};

// A 32-line DOOR.SYS that disagrees with the USERINFO.DAT beside it on the
// name, the rate and the minutes left, and gives no logon time (so the time
// of day stands in for it).
const Lines doorSysBeside = {
    "COM2:", "2400", "8", "4", "19200", "Y", "N", "N", "N", "Door Sys Name", "Lexington, KY", "606-555-0123", "",
    "PASS", "20", "311", "03/14/94", "3120", "90", "GR", "23", "N", "0", "0", "", "88", "Z", "12", "97", "0",
    "1024", "",
};

// A set makes the comparison independent of listing order, and shows a second file that differs
// from the first only in the case of its name.
std::set<std::string> namesIn(platform::FileSystem& files, const std::string& folder) {
    std::set<std::string> names;
    for (const platform::FolderEntry& entry : files.list(folder)) names.insert(entry.name);
    return names;
}

struct UserinfoTest : ::testing::Test {
    // The order of these members matters: dir refers into fake and door is built from its
    // services, so fake has to be constructed first and destroyed last.
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    Door door{fake.services};

    // writeLines gives back the path of the file it wrote, so the door reads exactly that one.
    void place(const Lines& lines) { door.session.dropFilePath = dir.writeLines("USERINFO.DAT", lines); }
    Lines written() { return splitLines(dir.read("USERINFO.DAT")); }
};

// As start-up finds it: a DOS path on drive C:, upper-cased, to the files a
// Wildcat! BBS wrote for node 1, on real folders, where users meet the door.
struct UserinfoRealNodeTest : testing::RealNodeTest {};

TEST_F(UserinfoRealNodeTest, AWildcatNodeIsReadFromBothFilesAndOnlyUserinfoGoesBack) {
    testing::useRealBbsNode(dir, "userinfo/01-wildcat3-com1-38400");
    const std::string node = "input/WC30/WCWORK/NODE1/";
    const std::string doorSysBefore = dir.read(node + "DOOR.SYS");
    const Lines userinfoBefore = splitLines(dir.read(node + "USERINFO.DAT"));
    ASSERT_EQ(userinfoBefore.size(), 18u);
    door.session.dropFilePath = "C:\\WC30\\WCWORK\\NODE1\\USERINFO.DAT";

    readUserinfoWithDoorSys(door);

    const Session& s = door.session;
    EXPECT_EQ(s.dropFileKind, DropFileKind::userinfo);
    // The path is pointed at DOOR.SYS for the first read and must be back afterwards, or the later
    // write would land on the wrong file.
    EXPECT_EQ(s.dropFilePath, "C:\\WC30\\WCWORK\\NODE1\\USERINFO.DAT");
    // The port, node, security level and city have no row in the USERINFO.DAT table, so they can
    // only come from DOOR.SYS.
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.securityLevel, 20);
    EXPECT_EQ(s.userCity, "Lexington, KY");
    EXPECT_EQ(s.userName, "Jim Tolliver");
    EXPECT_EQ(s.baudRate, "38400");
    EXPECT_EQ(s.errorCorrected, 1);
    EXPECT_EQ(s.logonStamp, "14:22 03/15/94");
    EXPECT_EQ(s.logonTime, "14:22");
    EXPECT_EQ(s.logonMinute, 14 * 60 + 22);
    EXPECT_EQ(s.minutesLeft, 52);
    EXPECT_EQ(s.userinfoValue13, 60);
    EXPECT_EQ(s.userAlias, "TOLLY");
    EXPECT_EQ(s.logoffFlagText, "N");
    EXPECT_EQ(s.lastScanDate, "");  // the file stops before line 19

    door.session.minutesRemaining = 31;
    writeUserinfo(door);

    Lines expected = userinfoBefore;
    expected[7] = "31";
    expected.push_back("");
    EXPECT_EQ(splitLines(dir.read(node + "USERINFO.DAT")), expected);
    // Compared as raw text, so even a rewrite with the same values but other line ends would show.
    EXPECT_EQ(dir.read(node + "DOOR.SYS"), doorSysBefore);
}

// The BBS wrote lower-case names; the door is given them upper-cased. The
// values both files carry come from USERINFO.DAT, the rest from DOOR.SYS,
// and the write-back replaces the file that was read rather than adding one.
TEST_F(UserinfoTest, UserinfoValuesReplaceDoorSysOnesAndTheFileFoundIsTheFileRewritten) {
    dir.writeLines("node/door.sys", doorSysBeside);
    dir.writeLines("node/userinfo.dat", fullUserinfo);
    // The folder and file names differ in case from those just written, so both the reads and the
    // write have to find the existing files without regard to case.
    door.session.dropFilePath = dir.path("NODE/USERINFO.DAT");

    readUserinfoWithDoorSys(door);
    door.session.minutesRemaining = 44;
    writeUserinfo(door);

    const Session& s = door.session;
    EXPECT_EQ(s.userName, "Ruth Calloway");
    EXPECT_EQ(s.baudRate, "14400");
    EXPECT_EQ(s.minutesLeft, 45);
    EXPECT_EQ(s.logonTime, "09:05");
    EXPECT_EQ(s.lastScanDate, "03/14/94");
    EXPECT_EQ(s.comPort, 2);
    EXPECT_EQ(s.nodeNumber, 4);
    EXPECT_EQ(s.lockedBaudRate, "19200");
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.dropFileKind, DropFileKind::userinfo);
    Lines expected = fullUserinfo;
    expected[7] = "44";
    EXPECT_EQ(splitLines(dir.read("node/userinfo.dat")), expected);
    // Exactly the two lower-case names may remain; an upper-case USERINFO.DAT beside them would
    // mean the writer had made a new file.
    EXPECT_EQ(namesIn(dir, "node"), (std::set<std::string>{"door.sys", "userinfo.dat"}));
    EXPECT_EQ(splitLines(dir.read("node/door.sys")), doorSysBeside);
}

TEST_F(UserinfoTest, EveryLineFillsItsFieldAndGoesBackInItsPlace) {
    Lines withExtra = fullUserinfo;
    withExtra.insert(withExtra.end(), {"20th line", "21st line"});  // ignored, and gone afterwards
    place(withExtra);
    readUserinfo(door);

    const testing::LineCase cases[] = {
        {1, fieldOf(&Session::userName)},         {2, fieldOf(&Session::baudRate)},
        {3, fieldOf(&Session::callinfoLine27)},   {4, fieldOf(&Session::ansiSupportedText)},
        {6, fieldOf(&Session::logonStamp)},       {7, fieldOf(&Session::callinfoLine10)},
        {8, fieldOf(&Session::minutesLeft)},      {9, fieldOf(&Session::userinfoLine9)},
        {10, fieldOf(&Session::userinfoValue10)}, {11, fieldOf(&Session::userinfoValue11)},
        {12, fieldOf(&Session::userinfoLine12)},  {13, fieldOf(&Session::userinfoValue13)},
        {14, fieldOf(&Session::callinfoLine36)},  {15, fieldOf(&Session::userAlias)},
        {16, fieldOf(&Session::logoffFlagText)},  {17, fieldOf(&Session::userinfoValue17)},
        {18, fieldOf(&Session::userinfoValue18)}, {19, fieldOf(&Session::lastScanDate)},
    };
    testing::expectLineFields(door.session, fullUserinfo, cases);
    EXPECT_EQ(door.session.errorCorrected, 1);
    EXPECT_EQ(door.session.logonMinute, 9 * 60 + 5);
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::userinfo);

    door.session.minutesRemaining = 12;
    writeUserinfo(door);

    Lines expected = fullUserinfo;
    expected[7] = "12";
    EXPECT_EQ(written(), expected);
}

// One line of the file, the field it should fill and the text it should leave behind. The field is
// a function that gives text, so that numbers, strings and the paired logon values fit in one
// table.
struct ConversionCase {
    int line;
    const char* text;
    std::function<std::string(const Session&)> field;
    const char* fieldValue;
    const char* writtenBack;
};

// Every case starts from a session in which DOOR.SYS gave the logon time
// 14:22.
TEST_F(UserinfoTest, FlagsAndTheLogonTimeAreConvertedOnReadingAndWrittenBackConverted) {
    // n turns a pointer to a number field into such a function, whatever the width of the number.
    // logon joins the time and the minute, because both must change together or both stay.
    auto n = [](auto member) { return [member](const Session& s) { return std::to_string(s.*member); }; };
    auto logon = [](const Session& s) { return s.logonTime + " " + std::to_string(s.logonMinute); };
    // For "7:05 03/15/94" the first five characters are "7:05 " with a blank at the end; trimmed
    // they give 7:05 and 7 * 60 + 5 = 425. An empty stamp leaves 14:22 and 862 alone. Flags accept
    // only a capital Y, "12.5" loses its fraction, and an empty number line becomes 0 and goes
    // back as 0.
    const ConversionCase cases[] = {
        {5, "Y", n(&Session::errorCorrected), "1", "Y"},
        {5, "y", n(&Session::errorCorrected), "0", "N"},
        {5, "N", n(&Session::errorCorrected), "0", "N"},
        {5, "1", n(&Session::errorCorrected), "0", "N"},
        {6, "09:05 03/15/94", logon, "09:05 545", "09:05 03/15/94"},
        {6, "7:05 03/15/94", logon, "7:05 425", "7:05 03/15/94"},
        {6, "23:59", logon, "23:59 1439", "23:59"},
        {6, "", logon, "14:22 862", ""},  // no time: DOOR.SYS's stands
        {16, "Y", [](const Session& s) { return s.logoffFlagText; }, "Y", "Y"},
        {16, "", [](const Session& s) { return s.logoffFlagText; }, "", ""},
        {17, "2147483647", n(&Session::userinfoValue17), "2147483647", "2147483647"},
        {10, "12.5", n(&Session::userinfoValue10), "12", "12"},
        {13, "", n(&Session::userinfoValue13), "0", "0"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        // Both fields are set before the read, so the case with the empty stamp can tell a kept
        // time from one reset to midnight.
        door.session.logonTime = "14:22";
        door.session.logonMinute = 14 * 60 + 22;
        Lines lines = fullUserinfo;
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines("USERINFO.DAT", lines);

        readUserinfo(door);
        writeUserinfo(door);

        EXPECT_EQ(c.field(door.session), c.fieldValue);
        const Lines back = written();
        // Stops the case before the index below could run past a shorter file.
        ASSERT_EQ(back.size(), 19u);
        EXPECT_EQ(back[c.line - 1], c.writtenBack);
    }
}

TEST_F(UserinfoTest, LoggingTheCallerOffTurnsLineSixteenIntoYOtherwiseItGoesBackAsRead) {
    for (const bool loggedOff : {false, true}) {
        SCOPED_TRACE(loggedOff ? "logged off" : "back to the BBS");
        place(fullUserinfo);
        readUserinfo(door);
        if (loggedOff) door.session.logoffFlagText = "Y";  // as the session end sets it

        writeUserinfo(door);

        EXPECT_EQ(written().at(15), loggedOff ? "Y" : "N");
    }
}

TEST_F(UserinfoTest, TheLastScanDateGoesBackWithoutBlanksAndNumbersAsPlainDecimal) {
    place(fullUserinfo);
    readUserinfo(door);
    // Set after the read so that the blanks reach the writer. It trims the last line just before
    // writing; other text lines get no such treatment there.
    door.session.lastScanDate = "  03/20/94 ";
    door.session.minutesRemaining = -1;
    // Written as a subtraction because 2147483648 does not fit an int, so it cannot be negated to
    // reach the smallest value.
    door.session.userinfoValue18 = -2147483647 - 1;

    writeUserinfo(door);

    const Lines lines = written();
    EXPECT_EQ(lines.at(18), "03/20/94");
    EXPECT_EQ(lines.at(7), "-1");
    EXPECT_EQ(lines.at(17), "-2147483648");
}

TEST_F(UserinfoTest, AMissingFileIsFileNotFoundAtTheLocationOfTheStepThatWantedIt) {
    // DOOR.SYS is read first, so its reader claims location 30 whenever that file is absent, even
    // if both are. Location 75 appears only when DOOR.SYS was read and USERINFO.DAT is the one not
    // found.
    const struct {
        bool doorSys;
        bool userinfo;
        int16_t location;
    } cases[] = {{false, true, 30}, {true, false, 75}, {false, false, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.doorSys) + std::to_string(c.userinfo));
        // Each case gets its own file system here, unlike the other loops; files left by an
        // earlier case would otherwise be found.
        platform::FakePlatform platform;
        if (c.doorSys) platform.files.writeLines("DOOR.SYS", doorSysBeside);
        if (c.userinfo) platform.files.writeLines("USERINFO.DAT", fullUserinfo);
        Door door(platform.services);
        // A bare name tests the edge of the path handling: cutting the 12 characters of
        // USERINFO.DAT leaves an empty folder part, and the path for the first read becomes just
        // DOOR.SYS.
        door.session.dropFilePath = "USERINFO.DAT";

        EXPECT_EQ(failureOf([&] { readUserinfoWithDoorSys(door); }), 53);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        EXPECT_EQ(door.trap.claimedLocation, c.location);
        EXPECT_NE(platform.terminal.written.find("Error reading System File!!"), std::string::npos);
    }
}

TEST_F(UserinfoTest, ANumberTooLargeForItsFieldIsAnOverflowInTheReader) {
    const struct {
        int line;
        const char* text;
    } cases[] = {{8, "32768"}, {10, "-32769"}, {13, "99999"}, {17, "2147483648"}, {18, "-2147483649"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullUserinfo;
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines("USERINFO.DAT", lines);

        EXPECT_EQ(failureOf([&] { readUserinfo(door); }), 6);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        EXPECT_EQ(door.trap.claimedLocation, 75);
    }
}

TEST_F(UserinfoTest, AWriteThatCannotBeMadeIsTheWritersFailure) {
    place(fullUserinfo);
    readUserinfo(door);
    // The path changes only after a successful read, so the failure can come from the writer
    // alone. Any nonzero code will do; the group and location tell who failed.
    door.session.dropFilePath = dir.path("GONE/USERINFO.DAT");
    dir.plant(platform::FakeFileSystem::Operation::write, "GONE/USERINFO.DAT", ENOENT);  // no such folder

    EXPECT_NE(failureOf([&] { writeUserinfo(door); }), 0);
    EXPECT_EQ(door.trap.group, TrapGroup::dropWriter);
    EXPECT_EQ(door.trap.claimedLocation, 9923);
}

}  // namespace
}  // namespace dropfiles
