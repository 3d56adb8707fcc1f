#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"

namespace dropfiles {
namespace {

using platform::testing::splitLines;
using testing::crlf;
using testing::fieldOf;
using Reading = testing::FieldReading;
using Lines = std::vector<std::string>;

// A whole TRIBBS.SYS of a remote caller whose every value is already in the
// form the writer gives back, so that a round trip changes line 7 only.
const Lines fullTribbs = {
    "17", "Dale Hubbard", "CRIMSON", "50", "N", "Y", "49", "918-555-0112", "Tulsa, OK",     // 1-9
    "07/04/66", "2", "3", "38400", "115200", "Y", "Y", "Prairie Fire BBS", "Ellen Marsh",  // 10-18
};

// The base class is told the name once; place() and written() then work on that file.
struct TribbsTest : testing::TextDropFileTest {
    TribbsTest() : TextDropFileTest("TRIBBS.SYS") {}
};

TEST_F(TribbsTest, EveryLineFillsItsField) {
    place(fullTribbs);
    readTribbs(door);

    using S = Session;
    const testing::LineCase cases[] = {
        {1, fieldOf(&S::userRecordNumber)},        {2, fieldOf(&S::userName)},
        {2, fieldOf(&S::firstName), "Dale"},       {3, fieldOf(&S::userPassword)},
        {4, fieldOf(&S::securityLevel)},           {5, fieldOf(&S::expertMode)},
        {6, fieldOf(&S::ansiActive), "-1"},        {7, fieldOf(&S::minutesLeft)},
        {8, fieldOf(&S::homePhone)},               {9, fieldOf(&S::userCity)},
        {10, fieldOf(&S::birthDate)},              {11, fieldOf(&S::nodeNumber)},
        {12, fieldOf(&S::comPort)},                {13, fieldOf(&S::baudRate)},
        {14, fieldOf(&S::lockedBaudRate)},         {15, fieldOf(&S::tribbsLine15)},
        {16, fieldOf(&S::errorCorrected), "-1"},   {17, fieldOf(&S::bbsName)},
        {18, fieldOf(&S::sysopFullName)},          {18, fieldOf(&S::sysopFirstName), "Ellen"},
        {18, fieldOf(&S::sysopLastName), "Marsh"},
    };
    testing::expectLineFields(door.session, fullTribbs, cases);
    const Session& s = door.session;
    EXPECT_EQ(s.dropFileKind, DropFileKind::tribbs);
    // No line of the file carries these values; the reader sets them after the table. The logon
    // time is the first five characters of the time of day, which is 10:00 in this fixture, hence
    // minute 600.
    EXPECT_EQ(s.localDisplay, -1);
    EXPECT_EQ(s.timesOn, 1);
    EXPECT_EQ(s.lastDateCalled, "01-01-80");
    EXPECT_EQ(s.logonTime, "10:00");
    EXPECT_EQ(s.logonMinute, 10 * 60);
}

// A real BBS adds a 19th line (the caller's alias): it is ignored and not
// written back; the 18 lines go back as they came, minutes left apart.
struct TribbsRealNodeTest : testing::RealNodeTest {};

TEST_F(TribbsRealNodeTest, ARealNineteenLineFileGoesBackWithEighteenLines) {
    testing::useRealBbsNode(dir, "tribbs/02-sbbs-com1-115200-19-lines");
    const std::string path = "input/SBBS/NODE1/TRIBBS.SYS";
    const Lines original = splitLines(dir.read(path));
    ASSERT_EQ(original.size(), 19u);
    // The door gets the DOS path while the test reads the file by its path under input/. The last
    // comparison holds only if both lead to the same file.
    door.session.dropFilePath = "C:\\SBBS\\NODE1\\TRIBBS.SYS";
    door.session.sysopFirstName = "Config";
    door.session.sysopLastName = "Name";

    readTribbs(door);

    const Session& s = door.session;
    EXPECT_EQ(s.userName, "Dale Hubbard");
    EXPECT_EQ(s.firstName, "Dale");
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.baudRate, "115200");
    EXPECT_EQ(s.lockedBaudRate, "115200");
    EXPECT_EQ(s.minutesLeft, 49);
    EXPECT_EQ(s.ansiActive, -1);
    EXPECT_EQ(s.errorCorrected, -1);
    EXPECT_EQ(s.bbsName, "Prairie Fire BBS");
    EXPECT_EQ(s.sysopFirstName, "Ellen");
    EXPECT_EQ(s.sysopLastName, "Marsh");

    door.session.minutesRemaining = 31;
    writeTribbs(door);

    Lines expected(original.begin(), original.begin() + 18);
    expected[6] = "31";
    EXPECT_EQ(dir.read(path), crlf(expected));
}

TEST_F(TribbsTest, BlanksAreKeptExceptOnTheFlagLinesAndTheSysopsName) {
    const Lines padded = {
        " 17 ",    "Dale Hubbard ", " CRIMSON ", "50",   " N ",     " Y ",     "49",
        " 918-555-0112", "Tulsa, OK ", " 07/04/66", "2", "3",      " 38400 ", "115200 ",
        " Y",      " Y ",          " Prairie Fire BBS ",         "  Ellen Marsh  ",
    };
    place(padded);
    readTribbs(door);
    door.session.minutesRemaining = 49;

    writeTribbs(door);

    EXPECT_EQ(door.session.firstName, "Dale");
    EXPECT_EQ(door.session.expertMode, "N");
    EXPECT_EQ(door.session.ansiActive, -1);
    EXPECT_EQ(door.session.errorCorrected, -1);
    EXPECT_EQ(door.session.sysopFirstName, "Ellen");
    EXPECT_EQ(door.session.sysopLastName, "Marsh");
    Lines expected = padded;
    expected[0] = "17";
    expected[4] = "N";
    expected[5] = "Y";
    expected[15] = "Y";
    expected[17] = "Ellen Marsh";
    EXPECT_EQ(dir.read("TRIBBS.SYS"), crlf(expected));
}

TEST_F(TribbsTest, AShortFileReadsEmptyAndZeroAndGoesBackWithAllEighteenLines) {
    place({"5", "Ann Lee"});
    readTribbs(door);
    door.session.minutesRemaining = 12;

    writeTribbs(door);

    EXPECT_EQ(door.session.firstName, "Ann");
    EXPECT_EQ(door.session.comPort, 0);
    const Lines expected = {"5", "Ann Lee", "", "0", "", "N", "12", "", "", "", "0", "0", "", "", "", "N", "", ""};
    EXPECT_EQ(dir.read("TRIBBS.SYS"), crlf(expected));
}

TEST_F(TribbsTest, OnlyARateOfExactlyZeroIsLocalAndLocalGoesBackAsZero) {
    // The connect rate is settled before the port rate, and a port rate of "0" copies the result.
    // With "0" and "0" the first becomes LOCAL, the second copies LOCAL, and both go back as "0".
    // With "2400" and "0" the second becomes 2400 and is written as such, so the original "0" does
    // not return. With "0 " and "0" the blank is copied too.
    const struct {
        const char* rateLine;
        const char* lockedLine;
        const char* baudRate;
        const char* lockedBaudRate;
        Lines writtenBack;  // lines 13 and 14
    } cases[] = {
        {"0", "0", "LOCAL", "LOCAL", {"0", "0"}},
        {"0", "19200", "LOCAL", "19200", {"0", "19200"}},
        {"2400", "0", "2400", "2400", {"2400", "2400"}},
        {"0 ", "0", "0 ", "0 ", {"0 ", "0 "}},
        {" 0", "9600", " 0", "9600", {" 0", "9600"}},
        {"115200", "115200", "115200", "115200", {"115200", "115200"}},
        {"", "", "", "", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.rateLine + "\" / \"" + c.lockedLine + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullTribbs;
        lines[12] = c.rateLine;
        lines[13] = c.lockedLine;
        door.session.dropFilePath = dir.writeLines("TRIBBS.SYS", lines);

        readTribbs(door);
        writeTribbs(door);

        EXPECT_EQ(door.session.baudRate, c.baudRate);
        EXPECT_EQ(door.session.lockedBaudRate, c.lockedBaudRate);
        const Lines back = written();
        ASSERT_EQ(back.size(), 18u);
        EXPECT_EQ(Lines(back.begin() + 12, back.begin() + 14), c.writtenBack);
    }
}

TEST_F(TribbsTest, NamesWithABlankGiveTheFirstNamesAndOneWordNamesLeaveThemAlone) {
    const struct {
        const char* userLine;
        const char* sysopLine;
        const char* firstName;
        const char* sysopFullName;
        const char* sysopFirstName;
        const char* sysopLastName;
    } cases[] = {
        {"Dale Hubbard", "Ellen Marsh", "Dale", "Ellen Marsh", "Ellen", "Marsh"},
        {"Dale", "Ellen", "", "Ellen", "Config", "Name"},
        {"Dale  Hubbard", "  Ellen van Marsh ", "Dale", "Ellen van Marsh", "Ellen", "van Marsh"},
        {"Dale Hubbard", "", "Dale", "", "Config", "Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userLine) + " / " + c.sysopLine);
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        // Stand for names set before the drop file is read; a new Door alone could not show that a
        // one-word name leaves them in place.
        door.session.sysopFirstName = "Config";
        door.session.sysopLastName = "Name";
        door.session.sysopFullName = "Config Name";
        Lines lines = fullTribbs;
        lines[1] = c.userLine;
        lines[17] = c.sysopLine;
        door.session.dropFilePath = dir.writeLines("TRIBBS.SYS", lines);

        readTribbs(door);
        writeTribbs(door);

        EXPECT_EQ(door.session.firstName, c.firstName);
        EXPECT_EQ(door.session.sysopFullName, c.sysopFullName);
        EXPECT_EQ(door.session.sysopFirstName, c.sysopFirstName);
        EXPECT_EQ(door.session.sysopLastName, c.sysopLastName);
        EXPECT_EQ(written().at(1), c.userLine);
        // The caller's line keeps its double blank, while the sysop's goes back in the stripped
        // form the session holds.
        EXPECT_EQ(written().at(17), c.sysopFullName);
    }
}

TEST_F(TribbsTest, FlagLinesAreYesOnlyForYAndGoBackAsYOrN) {
    // The comparison is exact and respects case, so "y", "YES" and "1" all read as 0. The written
    // line comes from the field and not from the text read, so each of them goes back as N.
    const struct {
        int line;
        const char* text;
        // A pointer to member lets one table check both flag fields with the same loop.
        int16_t Session::*flag;
        int16_t value;
        const char* writtenBack;
    } cases[] = {
        {6, "Y", &Session::ansiActive, -1, "Y"},      {6, "y", &Session::ansiActive, 0, "N"},
        {6, "YES", &Session::ansiActive, 0, "N"},     {6, "", &Session::ansiActive, 0, "N"},
        {16, "Y", &Session::errorCorrected, -1, "Y"}, {16, "N", &Session::errorCorrected, 0, "N"},
        {16, "1", &Session::errorCorrected, 0, "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullTribbs;
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines("TRIBBS.SYS", lines);

        readTribbs(door);
        writeTribbs(door);

        EXPECT_EQ(door.session.*c.flag, c.value);
        EXPECT_EQ(written().at(c.line - 1), c.writtenBack);
    }
}

// What the session changed goes back: the terminal found to take ANSI, a
// session made local, another format's yes for the link.
TEST_F(TribbsTest, TheSessionsValuesAtTheEndAreWhatGoesBack) {
    Lines lines = fullTribbs;
    lines[5] = "N";
    place(lines);
    readTribbs(door);
    door.session.ansiActive = -1;
    door.session.baudRate = "LOCAL";
    door.session.lockedBaudRate = "LOCAL";
    door.session.errorCorrected = 1;
    door.session.minutesRemaining = 0;

    writeTribbs(door);

    const Lines back = written();
    EXPECT_EQ(back.at(5), "Y");
    EXPECT_EQ(back.at(6), "0");
    EXPECT_EQ(back.at(12), "0");
    EXPECT_EQ(back.at(13), "0");
    EXPECT_EQ(back.at(15), "N");
}

}  // namespace
}  // namespace dropfiles
