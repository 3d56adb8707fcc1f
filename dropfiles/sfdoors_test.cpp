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

// A whole SFDOORS.DAT of a remote caller whose every value is already in the
// form the writer gives back, so that a round trip changes line 7 only.
const Lines fullSfdoors = {
    "412", "Marta Klein", "OSPREY", "Marta", "14400", "2", "90", "51234", "C:\\SF\\", "FALSE",  // 1-10
    "40000", "301", "1450", "120", "34200", "45", "L17", "L18", "L19", "9600",                   // 11-20
    "TRUE", "L22", "L23", "3", "-7", "2", "16384", "12", "340", "2210",                          // 21-30
    "218-555-0177", "Duluth, MN", "Sends mail nightly",                                          // 31-33
};

// The door, the directory and the place and written helpers come from the base; only the file name
// is set here.
struct SfdoorsTest : testing::TextDropFileTest {
    SfdoorsTest() : TextDropFileTest("SFDOORS.DAT") {}
};

TEST_F(SfdoorsTest, EveryLineFillsItsField) {
    place(fullSfdoors);
    readSfdoors(door);

    using S = Session;
    const testing::LineCase cases[] = {
        {1, fieldOf(&S::userRecordNumber)},     {2, fieldOf(&S::userName)},
        {3, fieldOf(&S::userPassword)},         {4, fieldOf(&S::firstName)},
        {5, fieldOf(&S::baudRate)},             {6, fieldOf(&S::comPort)},
        {7, fieldOf(&S::minutesLeft)},          {8, fieldOf(&S::sfdoorsLine8)},
        {9, fieldOf(&S::sfdoorsLine9)},         {10, fieldOf(&S::sfAnsiText)},
        {10, fieldOf(&S::ansiActive), "0"},     {11, fieldOf(&S::securityLevel)},
        {12, fieldOf(&S::totalUploads)},        {13, fieldOf(&S::totalDownloads)},
        {14, fieldOf(&S::timeAllowed)},         {15, fieldOf(&S::logonSeconds)},
        {15, fieldOf(&S::logonTime), "9:30"},   {16, fieldOf(&S::sfdoorsLine16), "2700"},
        {17, fieldOf(&S::sfdoorsLine17)},       {18, fieldOf(&S::sfdoorsLine18)},
        {19, fieldOf(&S::sfdoorsLine19)},       {20, fieldOf(&S::sfdoorsLine20)},
        {21, fieldOf(&S::errorCorrected), "1"}, {22, fieldOf(&S::sfdoorsLine22)},
        {23, fieldOf(&S::sfdoorsLine23)},       {24, fieldOf(&S::nodeNumber)},
        {25, fieldOf(&S::sfdoorsLine25)},       {26, fieldOf(&S::filesToday)},
        {27, fieldOf(&S::maxDailyDownloadK)},   {28, fieldOf(&S::dailyDownloadK)},
        {29, fieldOf(&S::totalUploadK)},        {30, fieldOf(&S::totalDownloadK)},
        {31, fieldOf(&S::homePhone)},           {32, fieldOf(&S::userCity)},
        {33, fieldOf(&S::optionalLastLine)},
    };
    testing::expectLineFields(door.session, fullSfdoors, cases);
    const Session& s = door.session;
    EXPECT_EQ(s.dropFileKind, DropFileKind::sfdoors);
    EXPECT_EQ(s.localDisplay, -1);
    EXPECT_EQ(s.timesOn, 1);
    // The default is today's MM-DD-YYYY with the century cut out, since the file brings no such
    // date.
    EXPECT_EQ(s.lastDateCalled, "12-20-26");
    EXPECT_EQ(s.logonMinute, 10 * 60);  // the door's start, not line 15
}

TEST_F(SfdoorsTest, AFullFileGoesBackAsItCameWithTheMinutesLeftNowAndWithoutItsExtraLines) {
    Lines withExtra = fullSfdoors;
    // The format reads 33 lines, so these two never reach the session and cannot be written back.
    withExtra.insert(withExtra.end(), {"34th line", "35th line"});
    place(withExtra);
    readSfdoors(door);
    door.session.minutesRemaining = 17;

    writeSfdoors(door);

    Lines expected = fullSfdoors;
    expected[6] = "17";
    EXPECT_EQ(dir.read("SFDOORS.DAT"), crlf(expected));
}

// A local session of a real BBS whose file runs to 39 lines: lines 34 on
// are ignored and dropped, the rest goes back as it was, minutes left
// apart.
struct SfdoorsRealNodeTest : testing::RealNodeTest {};

TEST_F(SfdoorsRealNodeTest, ARealThirtyNineLineLocalFileGoesBackWithThirtyThreeLines) {
    testing::useRealBbsNode(dir, "sfdoors/02-spitfire-local-39-lines");
    const std::string path = "input/SF/SFDOORS.DAT";
    const Lines original = splitLines(dir.read(path));
    ASSERT_EQ(original.size(), 39u);
    // The session names the file by its DOS path, while the test reads the same file through the
    // directory's own path.
    door.session.dropFilePath = "C:\\SF\\SFDOORS.DAT";
    // Has to be set before the reading, which takes the logon minute from the clock: 9:41:59
    // counts as 9:41, the seconds being cut off.
    fake.clock.set({2026, 12, 20, 9, 41, 59, 0});

    readSfdoors(door);

    const Session& s = door.session;
    EXPECT_EQ(s.userName, "Omar Reyes");
    EXPECT_EQ(s.firstName, "Omar");
    EXPECT_EQ(s.baudRate, "LOCAL");
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.minutesLeft, 45);
    EXPECT_EQ(s.ansiActive, -1);
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.securityLevel, 100);
    EXPECT_EQ(s.logonSeconds, 32730);
    // 32730 seconds are 9 hours and 330 seconds, which is 5 whole minutes; no zero is put before
    // the 5.
    EXPECT_EQ(s.logonTime, "9:5");
    EXPECT_EQ(s.logonMinute, 9 * 60 + 41);
    EXPECT_EQ(s.errorCorrected, 0);
    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.maxDailyDownloadK, 1000000);
    EXPECT_EQ(s.userCity, "Austin, TX");
    EXPECT_EQ(s.optionalLastLine, "60");
    EXPECT_EQ(s.lastDateCalled, "12-20-26");

    door.session.minutesRemaining = 38;
    writeSfdoors(door);

    Lines expected(original.begin(), original.begin() + 33);
    expected[6] = "38";
    EXPECT_EQ(dir.read(path), crlf(expected));
}

TEST_F(SfdoorsTest, AShortFileReadsEmptyAndZeroAndGoesBackWithAllThirtyTwoLines) {
    place({"7", "Ann Lee", "PW"});
    readSfdoors(door);
    door.session.minutesRemaining = 5;

    writeSfdoors(door);

    // A missing line reads as empty, and an empty rate has the number 0, which makes the session
    // local.
    EXPECT_EQ(door.session.baudRate, "LOCAL");
    EXPECT_EQ(door.session.comPort, 0);
    EXPECT_EQ(door.session.logonTime, "0:0");
    const Lines expected = {"7", "Ann Lee", "PW", "",  "0",     "0", "5", "0", "",  "",  "0",
                            "0", "0",       "0",  "0", "0",     "",  "",  "",  "",  "FALSE",
                            "",  "",        "0",  "0", "0",     "0", "0", "0", "0", "",  ""};
    EXPECT_EQ(dir.read("SFDOORS.DAT"), crlf(expected));
}

struct ConversionCase {
    int line;
    const char* text;
    // Gives one session field as text, so that numbers and strings fit in the same table.
    Reading value;
    const char* expected;
    // What the same line of the file holds after the writing, which can differ from both the text
    // read and the session's value.
    const char* writtenBack;
};

TEST_F(SfdoorsTest, RatesSwitchesAndTimesAreConvertedOnReadingAndWrittenBackInTheFilesForm) {
    using S = Session;
    const ConversionCase cases[] = {
        {5, "0", fieldOf(&S::baudRate), "LOCAL", "0"},
        {5, "LOCAL", fieldOf(&S::baudRate), "LOCAL", "0"},
        {5, "", fieldOf(&S::baudRate), "LOCAL", "0"},
        {5, "38400 ARQ", fieldOf(&S::baudRate), "38400 ARQ", "38400 ARQ"},
        {5, "  2400  ", fieldOf(&S::baudRate), "2400", "2400"},
        {6, "16", fieldOf(&S::comPort), "16", "16"},
        {6, "COM2", fieldOf(&S::comPort), "0", "0"},
        {10, "true", fieldOf(&S::ansiActive), "-1", "true"},
        {10, "True", fieldOf(&S::ansiRequested), "-1", "True"},
        {10, "FALSE", fieldOf(&S::ansiRequested), "0", "FALSE"},
        {10, "Y", fieldOf(&S::ansiActive), "0", "Y"},
        {15, "34200", fieldOf(&S::logonTime), "9:30", "34200"},
        {15, "32700", fieldOf(&S::logonTime), "9:5", "32700"},
        {15, "86399", fieldOf(&S::logonTime), "23:59", "86399"},
        {16, "-3", fieldOf(&S::sfdoorsLine16), "-180", "-3"},
        {16, "35791394", fieldOf(&S::sfdoorsLine16), "2147483640", "35791394"},
        {27, "2147483647", fieldOf(&S::maxDailyDownloadK), "2147483647", "2147483647"},
        {27, "8589934592", fieldOf(&S::maxDailyDownloadK), "0", "8589934592"},
        {28, "2147483648", fieldOf(&S::dailyDownloadK), "0", "2147483648"},
        {28, "123456789012345678 K", fieldOf(&S::dailyDownloadK), "0", "123456789012345678 K"},
        {21, "TRUE", fieldOf(&S::errorCorrected), "1", "TRUE"},
        {21, "true", fieldOf(&S::errorCorrected), "1", "TRUE"},
        {21, "Y", fieldOf(&S::errorCorrected), "0", "FALSE"},
        {21, "", fieldOf(&S::errorCorrected), "0", "FALSE"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullSfdoors;
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines("SFDOORS.DAT", lines);

        readSfdoors(door);
        writeSfdoors(door);

        // Looked at after the writing, so it also shows that the writer's conversions touch the
        // lines and not the session.
        EXPECT_EQ(c.value(door.session), c.expected);
        EXPECT_EQ(written().at(c.line - 1), c.writtenBack);
    }
}

TEST_F(SfdoorsTest, ALocalRateSetInTheSessionGoesBackAsZero) {
    place(fullSfdoors);
    readSfdoors(door);
    // Set after the reading, which would otherwise put the file's 14400 over it.
    door.session.baudRate = "LOCAL";
    door.session.errorCorrected = -1;  // another format's yes is not this one's

    writeSfdoors(door);

    EXPECT_EQ(written().at(4), "0");
    EXPECT_EQ(written().at(20), "FALSE");
}

// Only TRUE on line 21 says anything about the link; other text leaves the
// flag as the session had it.
TEST_F(SfdoorsTest, ALinkLineOtherThanTrueLeavesTheFlagAsItWas) {
    Lines lines = fullSfdoors;
    lines[20] = "FALSE";
    place(lines);
    // Set before the reading, so that a reader which cleared the flag on FALSE would be caught;
    // the writer then turns the file's FALSE into TRUE.
    door.session.errorCorrected = 1;

    readSfdoors(door);
    writeSfdoors(door);

    EXPECT_EQ(door.session.errorCorrected, 1);
    EXPECT_EQ(written().at(20), "TRUE");
}

TEST_F(SfdoorsTest, TheLastLineGoesBackOnlyWhenItHoldsSomething) {
    const struct {
        const char* line33;
        Lines expectedTail;
    } cases[] = {{"", {"Duluth, MN"}}, {"   ", {"Duluth, MN"}}, {" 60 ", {"Duluth, MN", "60"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line33 + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullSfdoors;
        // Blanks around the value are stripped on reading, so three blanks count as empty and " 60
        // " comes back as "60".
        lines[32] = c.line33;
        door.session.dropFilePath = dir.writeLines("SFDOORS.DAT", lines);
        readSfdoors(door);

        writeSfdoors(door);

        const Lines back = written();
        // Stops the test on a wrong count before the next line steps 31 entries into the vector:
        // 32 lines without the last one, 33 with it.
        ASSERT_EQ(back.size(), 31 + c.expectedTail.size());
        EXPECT_EQ(Lines(back.begin() + 31, back.end()), c.expectedTail);
    }
}

}  // namespace
}  // namespace dropfiles
