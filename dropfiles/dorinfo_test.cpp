/*
 * Tests DORINFOx.DEF by round trips: a case writes lines to a file, reads them into a fresh door's
 * session, sets the minutes remaining and writes the file back. It then looks at the session
 * fields, the lines on disk or both. The table cases start from one complete set of lines and
 * mostly change a single line, so a difference points at the rule for that line. One test instead
 * runs a BBS's own file on real folders, where letter case and the folder's content count.
 */
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "platform/fake/fake_platform.h"

namespace dropfiles {
namespace {

using platform::testing::splitLines;
using testing::fieldOf;
using testing::useRealBbsNode;
using Lines = std::vector<std::string>;

// A DORINFO1.DEF whose every line is already in the form the writer gives
// back, so that a round trip with the same minutes left changes nothing.
const Lines fullDorinfo = {
    "Harbor Lights", "Ellen", "Marsh", "COM2", "19200 BAUD,N,8,1", "-1",  // 1-6
    "Marta", "Klein", "Duluth, MN", "2", " 110", " 45",                   // 7-12
};

// One door for one case, so that cases of a table do not share a session,
// on the test's files.
struct Node {
    explicit Node(platform::FakeFileSystem& files) : fake{files, environment} {}
    // The order of these members matters: fake is built from environment and door from fake, and
    // they are destroyed in reverse.
    platform::FakeEnvironment environment;
    platform::FakePlatform fake;
    Door door{fake.services};
};

struct DorinfoTest : ::testing::Test {
    // The nodes of a test share these files, so a later case that uses the same file name replaces
    // what the earlier one wrote.
    platform::FakeFileSystem dir;

    // Reads `lines` from a file of that name, then writes the file back with
    // the minutes the caller had; gives the node for its session.
    std::unique_ptr<Node> roundTrip(const Lines& lines, const std::string& name = "DORINFO1.DEF") {
        auto node = std::make_unique<Node>(dir);
        Session& s = node->door.session;
        s.dropFilePath = dir.writeLines(name, lines);
        readDorinfo(node->door);
        s.minutesRemaining = s.minutesLeft;
        writeDorinfo(node->door);
        return node;
    }
    // Gives the lines as they stand on disk now, so it shows the writer's work only after
    // writeDorinfo has run.
    Lines written(const std::string& name = "DORINFO1.DEF") { return splitLines(dir.read(name)); }
};

// A real BBS's node on real folders, where users meet the door.
struct DorinfoRealNodeTest : testing::RealNodeTest {};

TEST_F(DorinfoRealNodeTest, AWwivAliasFileIsReadAndGoesBackUnderItsLowerCaseName) {
    useRealBbsNode(dir, "dorinfo/04-wwiv-alias-dorinfo1-lowercase");
    const std::string folder = "input/WWIV/E/1/TEMP";
    const Lines original = splitLines(dir.read(folder + "/dorinfo1.def"));
    // The lines at index 10 and 11 are replaced further down, so a fixture of another length has
    // to stop the test here.
    ASSERT_EQ(original.size(), 12u);
    Session& s = door.session;
    // The path is in upper case and on drive C:, which useRealBbsNode points at "input", while the
    // file on disk has a lower-case name. Reading and writing both have to find it through this
    // path.
    s.dropFilePath = "C:\\WWIV\\E\\1\\TEMP\\DORINFO1.DEF";
    // Set before the read, because the format has no logon time and the reader takes it from the
    // clock: 14:30:05 is cut to its first five characters, "14:30", which is minute 870 of the
    // day.
    fake.clock.set({2026, 12, 20, 14, 30, 5, 0});

    readDorinfo(door);

    EXPECT_EQ(s.dropFileKind, DropFileKind::dorinfo);
    using S = Session;
    const testing::FieldCase cases[] = {
        {"bbsName", fieldOf(&S::bbsName), "Drop Zone WWIV"},
        {"dorinfoSysopFirst", fieldOf(&S::dorinfoSysopFirst), "Frank Ortiz"},
        {"dorinfoSysopLast", fieldOf(&S::dorinfoSysopLast), ""},
        {"comPortText", fieldOf(&S::comPortText), "COM1"},
        {"comPort", fieldOf(&S::comPort), "1"},
        {"localMode", fieldOf(&S::localMode), "0"},
        {"dorinfoBaudLine", fieldOf(&S::dorinfoBaudLine), "38400 BAUD,N,8,1"},
        {"baudRate", fieldOf(&S::baudRate), "38400"},
        {"lockedBaudRate", fieldOf(&S::lockedBaudRate), "38400"},
        {"recordLockingText", fieldOf(&S::recordLockingText), "0"},
        // The alias stands alone on the first-name line; the account file names
        // such a caller with the joining blank.
        {"firstName", fieldOf(&S::firstName), "NIGHTHAWK"},
        {"lastName", fieldOf(&S::lastName), ""},
        {"userName", fieldOf(&S::userName), "NIGHTHAWK "},
        {"userCity", fieldOf(&S::userCity), "Tucson, AZ"},
        {"graphicsMode", fieldOf(&S::graphicsMode), "1"},
        {"ansiRequested", fieldOf(&S::ansiRequested), "-1"},
        {"securityLevel", fieldOf(&S::securityLevel), "30"},
        {"minutesLeft", fieldOf(&S::minutesLeft), "58"},
        {"optionalLastLine", fieldOf(&S::optionalLastLine), ""},
        {"nodeNumber", fieldOf(&S::nodeNumber), "1"},
        {"localDisplay", fieldOf(&S::localDisplay), "-1"},
        {"logonTime", fieldOf(&S::logonTime), "14:30"},
        {"logonMinute", fieldOf(&S::logonMinute), std::to_string(14 * 60 + 30)},
        {"timesOn", fieldOf(&S::timesOn), "1"},
        {"lastDateCalled", fieldOf(&S::lastDateCalled), "01-01-80"},
    };
    testing::expectFields(s, cases);

    // Differs from the 58 minutes that were read, so the file shows which of the two fields the
    // writer used.
    s.minutesRemaining = 41;
    writeDorinfo(door);

    // Apart from security and minutes, which get a blank in the place of the sign, the lines must
    // come back exactly as the BBS wrote them.
    Lines expected = original;
    expected[10] = " 30";
    expected[11] = " 41";
    EXPECT_EQ(splitLines(dir.read(folder + "/dorinfo1.def")), expected);
    // The listing catches what the content check cannot: an extra file left in the folder, or a
    // name turned to upper case on a file system that ignores case.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(folder)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"dorinfo1.def"}));
}

// The file has 12 lines, so the 13th field is read as empty and the writer takes that line off
// again. The blank before 110 is no part of the number that is read, and withSignPlace puts it
// back.
TEST_F(DorinfoTest, AFileInTheWritersFormGoesBackByteForByte) {
    const auto node = roundTrip(fullDorinfo);

    EXPECT_EQ(written(), fullDorinfo);
    EXPECT_EQ(node->door.session.securityLevel, 110);
    EXPECT_EQ(node->door.session.userName, "Marta Klein");
}

struct PortCase {
    const char* portLine;
    int16_t comPort;
    int16_t localMode;
    const char* baudRate;
    const char* portWritten;
};

TEST_F(DorinfoTest, OnlyPortsOneToFifteenMakeARemoteSessionAndALocalOneGoesBackAsCom0) {
    const PortCase cases[] = {
        {"COM1", 1, 0, "19200", "COM1"},   {"COM15:", 15, 0, "19200", "COM15:"},
        {"com3", 3, 0, "19200", "com3"},   {"2", 2, 0, "19200", "2"},  // a bare number is the port
        {"COM0", 0, 1, "LOCAL", "COM0"},   {"COM16", 0, 1, "LOCAL", "COM0"},
        {"LOCAL", 0, 1, "LOCAL", "COM0"},  {"0", 0, 1, "LOCAL", "COM0"},
        {"", 0, 1, "LOCAL", "COM0"},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.portLine);
        Lines lines = fullDorinfo;
        lines[3] = c.portLine;

        const auto node = roundTrip(lines);

        const Session& s = node->door.session;
        EXPECT_EQ(s.comPort, c.comPort);
        EXPECT_EQ(s.localMode, c.localMode);
        EXPECT_EQ(s.baudRate, c.baudRate);
        // The locked rate is copied from baudRate after the port has been judged, so it is "LOCAL"
        // too for a local port.
        EXPECT_EQ(s.lockedBaudRate, c.baudRate);
        EXPECT_EQ(written().at(3), c.portWritten);
        // The rate line has a field of its own, so it still goes back as "19200 BAUD,N,8,1" when
        // baudRate has become "LOCAL".
        EXPECT_EQ(written().at(4), lines[4]);
    }
}

// The rate ends at the first blank, so the two blanks after 115200 do no harm. "38400,N,8,1" has
// no blank at all and therefore gives no rate, although it starts with a number.
TEST_F(DorinfoTest, TheRateIsTheFirstWordOfItsLineAndALineOfOneWordLeavesTheRateAlone) {
    const struct {
        const char* rateLine;
        const char* baudRate;
    } cases[] = {
        {"2400 BAUD,N,8,1", "2400"},
        {"115200  BAUD,E,7,1", "115200"},
        {"0 BAUD,N,8,1", "0"},
        {"38400,N,8,1", "as start-up left it"},
        {"", "as start-up left it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateLine);
        Node node{dir};
        Session& s = node.door.session;
        // Has to be in place before the read, which is why roundTrip does not serve here. The text
        // cannot come from a rate line, so finding it afterwards proves that the reader left the
        // field alone.
        s.baudRate = "as start-up left it";
        Lines lines = fullDorinfo;
        lines[4] = c.rateLine;
        s.dropFilePath = dir.writeLines("DORINFO1.DEF", lines);

        readDorinfo(node.door);
        writeDorinfo(node.door);

        EXPECT_EQ(s.baudRate, c.baudRate);
        EXPECT_EQ(s.lockedBaudRate, c.baudRate);
        EXPECT_EQ(written().at(4), c.rateLine);
    }
}

TEST_F(DorinfoTest, TheNodeIsTheDigitOfTheFileNameAndOneWhenThereIsNone) {
    const struct {
        const char* fileName;  // as it stands on disk
        const char* pathName;  // as start-up upper-cased it
        int16_t node;
    } cases[] = {
        {"DORINFO1.DEF", "DORINFO1.DEF", 1}, {"DORINFO7.DEF", "DORINFO7.DEF", 7},
        {"dorinfo3.def", "DORINFO3.DEF", 3}, {"DORINFO.DEF", "DORINFO.DEF", 1},
        {"DORINFOA.DEF", "DORINFOA.DEF", 1}, {"DORINFO0.DEF", "DORINFO0.DEF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        Node node{dir};
        dir.writeLines(std::string("NODES/") + c.fileName, fullDorinfo);
        // The reader gets the upper-case path even where the file was written in lower case, and a
        // file it could not find would raise a failure.
        node.door.session.dropFilePath = dir.path(std::string("NODES/") + c.pathName);

        readDorinfo(node.door);

        EXPECT_EQ(node.door.session.nodeNumber, c.node);
    }
}

// The line is compared as text and not as a number: "00" is not "0" and leaves colour on, as an
// empty line does.
TEST_F(DorinfoTest, OnlyAGraphicsLineOfZeroTurnsColourOff) {
    const struct {
        const char* graphics;
        int16_t ansiRequested;
    } cases[] = {{"0", 0}, {"1", -1}, {"2", -1}, {"", -1}, {"00", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphics);
        Lines lines = fullDorinfo;
        lines[9] = c.graphics;

        const auto node = roundTrip(lines);

        EXPECT_EQ(node->door.session.ansiRequested, c.ansiRequested);
        EXPECT_EQ(written().at(9), c.graphics);
    }
}

// The place before the number holds either the minus or a blank, so -5 goes back as "-5" and 10 as
// " 10". An empty security line is read as 0 and goes back as " 0".
TEST_F(DorinfoTest, SecurityAndMinutesGoBackWithABlankBeforeANumberWithoutSign) {
    const struct {
        const char* securityRead;
        int16_t minutesRemaining;
        const char* securityWritten;
        const char* minutesWritten;
    } cases[] = {
        {"10", 10, " 10", " 10"},
        {"0", 0, " 0", " 0"},
        {"40000", 125, " 40000", " 125"},  // a security level is a 32-bit number
        {"-5", -3, "-5", "-3"},
        {"", 1, " 0", " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.securityRead);
        Node node{dir};
        Session& s = node.door.session;
        Lines lines = fullDorinfo;
        lines[10] = c.securityRead;
        s.dropFilePath = dir.writeLines("DORINFO1.DEF", lines);

        readDorinfo(node.door);
        // Set by hand after the read, since roundTrip would put the minutes from the file here.
        s.minutesRemaining = c.minutesRemaining;
        writeDorinfo(node.door);

        const Lines back = written();
        ASSERT_EQ(back.size(), 12u);
        EXPECT_EQ(back[10], c.securityWritten);
        EXPECT_EQ(back[11], c.minutesWritten);
    }
}

// The text is trimmed when it is read, so a line of blanks counts as empty and is not written, and
// "  RIP 1 " goes back as "RIP 1". The format has 13 rows, so a 14th line reaches no field and is
// gone after the write.
TEST_F(DorinfoTest, TheThirteenthLineGoesBackOnlyWhenItHoldsTextAndLaterLinesAreDropped) {
    const struct {
        Lines extra;
        const char* optionalLastLine;
        size_t linesWritten;
    } cases[] = {
        {{}, "", 12},
        {{""}, "", 12},
        {{"  "}, "", 12},
        {{"  RIP 1 "}, "RIP 1", 13},
        {{"RIP 1", "14th line", "15th line"}, "RIP 1", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linesWritten);
        Lines lines = fullDorinfo;
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());

        const auto node = roundTrip(lines);

        EXPECT_EQ(node->door.session.optionalLastLine, c.optionalLastLine);
        Lines expected = fullDorinfo;
        if (c.linesWritten == 13) expected.push_back(c.optionalLastLine);
        EXPECT_EQ(written(), expected);
    }
}

TEST_F(DorinfoTest, AShortFileReadsAsEmptyLinesAndGoesBackWithTwelve) {
    const auto node = roundTrip({"Harbor Lights", "Ellen", "Marsh", "COM1"});

    const Session& s = node->door.session;
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.userName, " ");
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.minutesLeft, 0);
    EXPECT_EQ(written(), (Lines{"Harbor Lights", "Ellen", "Marsh", "COM1", "", "", "", "", "", "", " 0", " 0"}));
}

}  // namespace
}  // namespace dropfiles
