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

// A whole CALLINFO.BBS whose every line is already in the form the writer
// gives back, so that a round trip with the same minutes changes nothing.
const Lines fullCallinfo = {
    "Marta Klein", "4", "Duluth, MN", "110", "45", "COLOR",                              // 1-6
    "OSPREY", "204", "12", "10:02", "10:02 03/14/94", "ABCG",                            // 7-12
    "2", "16384", "340", "7", "218-555-0177", "03/12/94 20:15",                          // 13-18
    "Y", "Z", "03/11/94", "1022", "25", "Y",                                             // 19-24
    "301", "1450", "8N1", "REMOTE", "COM2", "09/12/62",                                  // 25-30
    "38400", "X", "V.42bis/MNP5", "Y", "3", "Z",                                         // 31-36
};

// One door for one case, so that cases of a table do not share a session,
// on the test's files.
struct Node {
    // The file system belongs to the fixture and is only borrowed, so what this door writes can be
    // read back through the fixture's dir.
    explicit Node(platform::FakeFileSystem& files) : fake{files, environment} {}
    // Must stay above fake, which is built from it, as door is built from fake's services: members
    // are initialised in the order they are declared.
    platform::FakeEnvironment environment;
    platform::FakePlatform fake;  // ten o'clock
    Door door{fake.services};
};

struct CallinfoTest : ::testing::Test {
    platform::FakeFileSystem dir;

    // Reads `lines` with `node`'s door, then writes the file back with the
    // minutes the caller had.
    void roundTrip(Node& node, const Lines& lines) {
        Session& s = node.door.session;
        s.dropFilePath = dir.writeLines("CALLINFO.BBS", lines);
        readCallinfo(node.door);
        s.minutesRemaining = s.minutesLeft;
        writeCallinfo(node.door);
    }
    Lines written() { return splitLines(dir.read("CALLINFO.BBS")); }
};

// A real BBS's node on real folders, where users meet the door.
struct CallinfoRealNodeTest : testing::RealNodeTest {};

TEST_F(CallinfoRealNodeTest, AWwivFileWithABarePortIsARemoteCallerOnPortOne) {
    useRealBbsNode(dir, "callinfo/04-wwiv-31-lines-bare-port");
    const std::string path = "input/WWIV/E/1/TEMP/callinfo.bbs";
    const Lines original = splitLines(dir.read(path));
    // The edits of expected below go by index, and the five lines appended there make 36 only from
    // a file of 31.
    ASSERT_EQ(original.size(), 31u);
    Session& s = door.session;
    // A DOS path in capitals for a file that is callinfo.bbs on disk, so reading and rewriting
    // both depend on the name being matched whatever its case.
    s.dropFilePath = "C:\\WWIV\\E\\1\\TEMP\\CALLINFO.BBS";
    fake.clock.set({2026, 12, 20, 14, 52, 10, 0});

    readCallinfo(door);

    EXPECT_EQ(s.dropFileKind, DropFileKind::callinfo);
    using S = Session;
    const testing::FieldCase cases[] = {
        {"userName", fieldOf(&S::userName), "Rosa Delgado"},
        {"baudRate", fieldOf(&S::baudRate), "9600"},
        {"userCity", fieldOf(&S::userCity), ""},
        {"securityLevel", fieldOf(&S::securityLevel), "30"},
        {"minutesLeft", fieldOf(&S::minutesLeft), "58"},
        {"graphicsMode", fieldOf(&S::graphicsMode), "COLOR"},
        {"ansiRequested", fieldOf(&S::ansiRequested), "-1"},
        {"userPassword", fieldOf(&S::userPassword), "X"},
        {"userRecordNumber", fieldOf(&S::userRecordNumber), "12"},
        {"minutesUsed", fieldOf(&S::minutesUsed), "870"},
        {"callinfoLine10", fieldOf(&S::callinfoLine10), "14:41"},
        {"logonStamp", fieldOf(&S::logonStamp), "0"},
        // A stamp with no time in it: the call is counted from now.
        {"logonTime", fieldOf(&S::logonTime), "14:52"},
        {"logonMinute", fieldOf(&S::logonMinute), std::to_string(14 * 60 + 52)},
        {"conferencesJoined", fieldOf(&S::conferencesJoined), "ABCD"},
        {"homePhone", fieldOf(&S::homePhone), "520-555-0133"},
        {"lastCallStamp", fieldOf(&S::lastCallStamp), "03/14/94 00:01"},
        {"lastDateCalled", fieldOf(&S::lastDateCalled), "03-14-94"},
        {"expertMode", fieldOf(&S::expertMode), "EXPERT"},
        {"defaultProtocol", fieldOf(&S::defaultProtocol), "N"},
        {"lastScanDate", fieldOf(&S::lastScanDate), "03/14/94"},
        {"timesOn", fieldOf(&S::timesOn), "77"},
        {"pageLength", fieldOf(&S::pageLength), "25"},
        {"callinfoLine24", fieldOf(&S::callinfoLine24), "1"},
        {"totalUploads", fieldOf(&S::totalUploads), "4"},
        {"totalDownloads", fieldOf(&S::totalDownloads), "19"},
        {"callinfoLine27", fieldOf(&S::callinfoLine27), "8N1"},
        {"callinfoLine28", fieldOf(&S::callinfoLine28), "REMOTE"},
        {"comPortText", fieldOf(&S::comPortText), "1"},
        {"comPort", fieldOf(&S::comPort), "1"},
        {"localMode", fieldOf(&S::localMode), "0"},
        {"birthDate", fieldOf(&S::birthDate), "05/06/71"},
        {"lockedBaudRate", fieldOf(&S::lockedBaudRate), "38400"},
        {"connectInfo", fieldOf(&S::connectInfo), ""},
        {"errorCorrected", fieldOf(&S::errorCorrected), "0"},
        {"nodeNumber", fieldOf(&S::nodeNumber), "1"},
        {"localDisplay", fieldOf(&S::localDisplay), "-1"},
    };
    testing::expectFields(s, cases);

    s.minutesRemaining = 40;
    s.minutesUsed = 11;
    writeCallinfo(door);

    Lines expected = original;
    expected[2] = "";  // the lone blank WWIV writes for no city
    expected[4] = "40";
    expected[8] = "11";
    expected.insert(expected.end(), {"", "", "", "1", ""});
    EXPECT_EQ(splitLines(dir.read(path)), expected);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("input/WWIV/E/1/TEMP")))
        names.push_back(entry.path().filename().string());
    // A file created under the capitals of dropFilePath would show up here as a second name
    // wherever the file system tells letter case apart.
    EXPECT_EQ(names, (std::vector<std::string>{"callinfo.bbs"}));
}

TEST_F(CallinfoTest, AFullFileGoesBackAsItCameWithoutTheLinesBeyondThirtySix) {
    Node node{dir};
    Lines withExtra = fullCallinfo;
    withExtra.push_back("37th line");

    roundTrip(node, withExtra);

    const Session& s = node.door.session;
    using S = Session;
    const testing::FieldCase cases[] = {
        {"baudRate", fieldOf(&S::baudRate), "19200"},
        {"comPort", fieldOf(&S::comPort), "2"},
        {"lockedBaudRate", fieldOf(&S::lockedBaudRate), "38400"},
        {"callinfoLine32", fieldOf(&S::callinfoLine32), "X"},
        {"callinfoLine34", fieldOf(&S::callinfoLine34), "Y"},
        {"callinfoLine36", fieldOf(&S::callinfoLine36), "Z"},
        {"nodeNumber", fieldOf(&S::nodeNumber), "3"},
        {"errorCorrected", fieldOf(&S::errorCorrected), "-1"},
        {"logonMinute", fieldOf(&S::logonMinute), std::to_string(10 * 60 + 2)},
        {"maxDailyDownloadK", fieldOf(&S::maxDailyDownloadK), "16384"},
        {"callinfoLine16", fieldOf(&S::callinfoLine16), "7"},
    };
    testing::expectFields(s, cases);
    // Also covers the lines not listed above, and that 19200 has turned back into code 4.
    EXPECT_EQ(written(), fullCallinfo);
}

TEST_F(CallinfoTest, AThirtyLineFileKeepsTheOptionalFieldsAndGoesBackWithAllThirtySix) {
    Node node{dir};
    Session& s = node.door.session;
    s.lockedBaudRate = "19200";
    s.callinfoLine32 = "kept 32";
    s.connectInfo = "kept MNP";
    s.callinfoLine34 = "kept 34";
    s.nodeNumber = 9;
    const Lines thirty(fullCallinfo.begin(), fullCallinfo.begin() + 30);

    roundTrip(node, thirty);

    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.errorCorrected, 0);  // only a line 33 in the file marks the link
    Lines expected = thirty;
    expected.insert(expected.end(), {"19200", "kept 32", "kept MNP", "kept 34", "1", ""});
    EXPECT_EQ(written(), expected);
}

TEST_F(CallinfoTest, TheRateCodeIsDecodedAndTheRateGoesBackAsItsCode) {
    const struct {
        const char* rateLine;
        const char* baudRate;
        int16_t localMode;
        const char* written;
    } cases[] = {
        {"0", "2400", 0, "0"},   {"1", "300", 0, "1"},     {"2", "1200", 0, "2"},
        {"3", "9600", 0, "3"},   {"4", "19200", 0, "4"},   {"5", "LOCAL", 1, "5"},
        {"6", "6", 0, "6"},      {"38400", "38400", 0, "38400"},
        {"2400", "2400", 0, "0"},  // a rate with a code goes back as the code
        {"", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateLine);
        Node node{dir};
        Lines lines = fullCallinfo;
        lines[1] = c.rateLine;

        roundTrip(node, lines);

        EXPECT_EQ(node.door.session.baudRate, c.baudRate);
        EXPECT_EQ(node.door.session.localMode, c.localMode);
        EXPECT_EQ(written().at(1), c.written);
    }
}

// Either line can make the session local. With REMOTE, COM16 is out of range, so comPort becomes 0
// and the session local. With LOCAL, in capitals or not, COM2 still gives port 2, but the session
// is local all the same. A colon after the number is passed over: "COM15:" is port 15.
TEST_F(CallinfoTest, ALocalMarkerOrAPortOutsideOneToFifteenMakesTheSessionLocal) {
    const struct {
        const char* line28;
        const char* line29;
        int16_t comPort;
        int16_t localMode;
        const char* baudRate;
    } cases[] = {
        {"REMOTE", "COM2", 2, 0, "9600"},   {"REMOTE", "COM15:", 15, 0, "9600"},
        {"REMOTE", "1", 1, 0, "9600"},      {"REMOTE", "4", 4, 0, "9600"},  // bare numbers, as WWIV writes them
        {"LOCAL", "COM2", 2, 1, "LOCAL"},   {"local", "COM1", 1, 1, "LOCAL"},
        {"REMOTE", "COM0", 0, 1, "LOCAL"},  {"REMOTE", "COM16", 0, 1, "LOCAL"},
        {"REMOTE", "0", 0, 1, "LOCAL"},     {"REMOTE", "16", 0, 1, "LOCAL"},
        {"REMOTE", "", 0, 1, "LOCAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line28) + " / " + c.line29);
        Node node{dir};
        Lines lines = fullCallinfo;
        lines[1] = "3";
        lines[27] = c.line28;
        lines[28] = c.line29;

        roundTrip(node, lines);

        const Session& s = node.door.session;
        EXPECT_EQ(s.comPort, c.comPort);
        EXPECT_EQ(s.localMode, c.localMode);
        EXPECT_EQ(s.baudRate, c.baudRate);
        const Lines back = written();
        EXPECT_EQ(back.at(1), c.localMode ? "5" : "3");
        EXPECT_EQ(back.at(27), c.line28);
        EXPECT_EQ(back.at(28), c.line29);
    }
}

// One line of fullCallinfo, counted from 1, is replaced by text; field then reads the session as
// text, and writtenBack is the same line in the rewritten file.
struct ConversionCase {
    int line;
    const char* text;
    testing::FieldReading field;
    std::string fieldValue;
    const char* writtenBack;
};

TEST_F(CallinfoTest, LinesWithAMeaningAreConvertedOnReadingAndGoBackAsTheFieldNowHoldsThem) {
    auto logon = [](const Session& s) { return s.logonTime + " " + std::to_string(s.logonMinute); };
    const ConversionCase cases[] = {
        {6, "COLOR", fieldOf(&Session::ansiRequested), "-1", "COLOR"},
        {6, "color", fieldOf(&Session::ansiRequested), "0", "color"},
        {6, "MONO", fieldOf(&Session::ansiRequested), "0", "MONO"},
        {11, "07:05 03/14/94", logon, "07:05 425", "07:05 03/14/94"},
        {11, "7:05 03/14/94", logon, "7:05 425", "7:05 03/14/94"},
        {11, "0", logon, "10:00 600", "0"},
        {11, "", logon, "10:00 600", ""},
        {18, "01/31/94 10:15", fieldOf(&Session::lastDateCalled), "01-31-94", "01/31/94 10:15"},
        {18, "", fieldOf(&Session::lastDateCalled), "", ""},
        {33, "CONNECT 14400/ARQ/V32/MNP", fieldOf(&Session::errorCorrected), "-1", "CONNECT 14400/ARQ/V32/MNP"},
        {33, "CONNECT 14400/ARQ/V32/LAPM", fieldOf(&Session::errorCorrected), "0", "CONNECT 14400/ARQ/V32/LAPM"},
        {33, "mnp", fieldOf(&Session::errorCorrected), "0", "mnp"},
        {35, "7", fieldOf(&Session::nodeNumber), "7", "7"},
        {35, "0", fieldOf(&Session::nodeNumber), "1", "1"},
        {35, "-3", fieldOf(&Session::nodeNumber), "1", "1"},
        {35, "", fieldOf(&Session::nodeNumber), "1", "1"},
        {4, "40000", fieldOf(&Session::securityLevel), "40000", "40000"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        Node node{dir};
        Lines lines = fullCallinfo;
        lines[c.line - 1] = c.text;

        roundTrip(node, lines);

        // Looked at after the write, so this also holds the writer to leaving the converted field
        // alone.
        EXPECT_EQ(c.field(node.door.session), c.fieldValue);
        EXPECT_EQ(written().at(c.line - 1), c.writtenBack);
    }
}

}  // namespace
}  // namespace dropfiles
