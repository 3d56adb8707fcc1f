#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/readers.h"
#include "dropfiles/trap_names.h"
#include "dropfiles/writers.h"
#include "platform/fake/fake_platform.h"
#include "vantry/error_report.h"

namespace dropfiles {
namespace {

using platform::testing::splitLines;
using testing::crlf;
using testing::failureOf;
using testing::fieldOf;
using Lines = std::vector<std::string>;

// A whole DOOR.SYS whose every value is already in the form the writer
// gives back, so that a round trip changes line 19 only.
const Lines fullDoorSys = {
    "COM2:",        "38400",       "8",           "7",          "115200",   "Y",      "N",
    "Y",            "N",           "Marta Klein", "Duluth, MN", "218-555-0177",     "218-555-0188",
    "OSPREY",       "40000",       "1022",        "03-12-94",   "5400",     "90",     "GR",
    "25",           "Y",           "ABCG",        "3",          "06-30-95", "204",    "Z",
    "301",          "1450",        "12",          "16384",      "09-12-62", "C:\\SBBS\\MAIN\\",
    "C:\\SBBS\\GEN\\", "Ellen Marsh", "MK",       "03:00",      "Y",        "Y",      "N",
    "7",            "-5",          "03-11-94",    "14:22",      "20:15",    "50",     "2",
    "340",          "2210",        "Sends mail nightly",        "4",        "15",
};

// No file of this process may grow beyond `bytes` while it lives; works as
// root too, where permissions would not stop a write.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops: by default SIGXFSZ ends the process, whereas
    // an ignored one lets the write return an error that the writer can report.
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tight = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        // Undone in reverse order, so the default signal action is never back while the tight
        // limit still holds.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another guard's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previousHandler_)(int);
    rlimit saved_{};
};

struct DoorSysTest : ::testing::Test {
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    Door door{fake.services};

    void place(const Lines& lines) { door.session.dropFilePath = dir.writeLines("DOOR.SYS", lines); }
    // Reads by the fixed name that place uses, so it also serves tests with a Door of their own,
    // provided they write DOOR.SYS through `dir`.
    Lines written() { return splitLines(dir.read("DOOR.SYS")); }
};

TEST_F(DoorSysTest, EveryLineFillsItsField) {
    place(fullDoorSys);
    readDoorSys(door);

    const testing::LineCase cases[] = {
        {1, fieldOf(&Session::comPortText)},          {2, fieldOf(&Session::baudRateText)},
        {2, fieldOf(&Session::baudRate)},             {1, fieldOf(&Session::comPort), "2"},
        {3, fieldOf(&Session::dataBits)},             {4, fieldOf(&Session::nodeNumber)},
        {5, fieldOf(&Session::lockedBaudRate)},       {6, fieldOf(&Session::localDisplay), "-1"},
        {7, fieldOf(&Session::printerOn), "0"},       {8, fieldOf(&Session::pageBell), "-1"},
        {9, fieldOf(&Session::callerAlarm), "0"},     {10, fieldOf(&Session::userName)},
        {11, fieldOf(&Session::userCity)},            {12, fieldOf(&Session::homePhone)},
        {13, fieldOf(&Session::dataPhone)},           {14, fieldOf(&Session::userPassword)},
        {15, fieldOf(&Session::securityLevel)},       {16, fieldOf(&Session::timesOn)},
        {17, fieldOf(&Session::lastDateCalled)},      {18, fieldOf(&Session::secondsLeftText)},
        {19, fieldOf(&Session::minutesLeft)},         {20, fieldOf(&Session::graphicsMode)},
        {20, fieldOf(&Session::ansiRequested), "-1"}, {21, fieldOf(&Session::pageLength)},
        {22, fieldOf(&Session::expertMode)},          {23, fieldOf(&Session::conferencesJoined)},
        {24, fieldOf(&Session::currentConference)},   {25, fieldOf(&Session::expirationDate)},
        {26, fieldOf(&Session::userRecordNumber)},    {27, fieldOf(&Session::defaultProtocol)},
        {28, fieldOf(&Session::totalUploads)},        {29, fieldOf(&Session::totalDownloads)},
        {30, fieldOf(&Session::dailyDownloadK)},      {31, fieldOf(&Session::maxDailyDownloadK)},
        {32, fieldOf(&Session::birthDate)},           {33, fieldOf(&Session::mainDirPath)},
        {34, fieldOf(&Session::genDirPath)},          {35, fieldOf(&Session::sysopName)},
        {36, fieldOf(&Session::userAlias)},           {37, fieldOf(&Session::eventTime)},
        {38, fieldOf(&Session::errorCorrected), "1"}, {39, fieldOf(&Session::ansiSupportedText)},
        {40, fieldOf(&Session::recordLockingText)},   {41, fieldOf(&Session::defaultColor)},
        {42, fieldOf(&Session::timeCredits)},         {43, fieldOf(&Session::lastScanDate)},
        {44, fieldOf(&Session::logonTime)},           {44, fieldOf(&Session::logonMinute), "862"},
        {45, fieldOf(&Session::lastCallTime)},        {46, fieldOf(&Session::maxDailyFiles)},
        {47, fieldOf(&Session::filesToday)},          {48, fieldOf(&Session::totalUploadK)},
        {49, fieldOf(&Session::totalDownloadK)},      {50, fieldOf(&Session::userComment)},
        {51, fieldOf(&Session::doorsOpened)},         {52, fieldOf(&Session::messagesLeft)},
    };
    testing::expectLineFields(door.session, fullDoorSys, cases);
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::doorSys);
    // COM2 lies within ports 1 to 15, so the session is remote.
    EXPECT_EQ(door.session.localMode, 0);
}

TEST_F(DoorSysTest, AFullFileGoesBackAsItCameWithTheMinutesLeftNow) {
    Lines withExtra = fullDoorSys;
    withExtra.insert(withExtra.end(), {"53rd line", "54th line"});  // ignored, and gone afterwards
    place(withExtra);
    readDoorSys(door);
    door.session.minutesRemaining = 17;

    writeDoorSys(door);

    Lines expected = fullDoorSys;
    expected[18] = "17";
    // Compares the raw text with its CR LF line ends, which splitting into lines could hide.
    EXPECT_EQ(dir.read("DOOR.SYS"), crlf(expected));
}

TEST_F(DoorSysTest, AWildcatDoorSysGoesBackWithItsDateInDashFormAndTheMinutesLeftNow) {
    testing::useRealBbsNode(dir, "userinfo/01-wildcat3-com1-38400");
    const std::string path = "input/WC30/WCWORK/NODE1/DOOR.SYS";
    const Lines original = splitLines(dir.read(path));
    // Stops the test before the indexes below could reach outside a short fixture.
    ASSERT_EQ(original.size(), 52u);
    door.session.dropFilePath = dir.path(path);

    readDoorSys(door);
    EXPECT_EQ(door.session.comPort, 1);
    EXPECT_EQ(door.session.userName, "Jim Tolliver");
    EXPECT_EQ(door.session.logonMinute, 14 * 60 + 22);
    door.session.minutesRemaining = 33;
    writeDoorSys(door);

    Lines expected = original;
    expected[16] = "03-14-94";
    expected[18] = "33";
    EXPECT_EQ(splitLines(dir.read(path)), expected);
}

// A real BBS's node on real folders, where users meet the door.
struct DoorSysRealNodeTest : testing::RealNodeTest {
    void place(const Lines& lines) { door.session.dropFilePath = dir.writeLines("DOOR.SYS", lines); }
};

TEST_F(DoorSysRealNodeTest, AThirtyOneLineFileFromADosPathGoesBackWithThirtyTwoLines) {
    testing::useRealBbsNode(dir, "door-sys/02-sbbs-gap31-com2-115200");
    const std::string path = "input/SBBS/NODE3/DOOR.SYS";
    const Lines original = splitLines(dir.read(path));
    ASSERT_EQ(original.size(), 31u);
    // The reader and writer get the DOS path, while the checks read the same file by its path
    // under input; both must lead to one file.
    door.session.dropFilePath = "C:\\SBBS\\NODE3\\DOOR.SYS";
    fake.clock.set({2026, 12, 20, 9, 41, 59, 0});

    readDoorSys(door);
    door.session.minutesRemaining = 75;
    writeDoorSys(door);

    const Session& s = door.session;
    EXPECT_EQ(s.comPort, 2);
    EXPECT_EQ(s.baudRate, "115200");
    EXPECT_EQ(s.localMode, 0);
    EXPECT_EQ(s.nodeNumber, 3);
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.maxDailyDownloadK, 16384);
    EXPECT_EQ(s.birthDate, "");
    EXPECT_EQ(s.logonTime, "09:41");
    EXPECT_EQ(s.logonMinute, 9 * 60 + 41);
    Lines expected = original;
    expected[16] = "03-12-94";
    expected[18] = "75";
    // With no main directory the writer gives 32 lines, so the missing birth date goes back as an
    // empty last line.
    expected.push_back("");
    EXPECT_EQ(splitLines(dir.read(path)), expected);
}

struct PortCase {
    const char* portLine;
    const char* rateLine;
    int16_t comPort;
    int16_t localMode;
    // "LOCAL" whenever the port is refused; the rate line itself is kept apart and goes back as it
    // came.
    const char* baudRate;
    // Differs from portLine only where that is the word LOCAL in some mix of cases, which becomes
    // "COM0:". A refused port such as COM16 makes the session local but is written back unchanged.
    const char* portWritten;
};

TEST_F(DoorSysTest, OnlyPortsOneToFifteenMakeARemoteSession) {
    const PortCase cases[] = {
        {"COM1:", "2400", 1, 0, "2400", "COM1:"},
        {"COM2", "38400 V.42bis", 2, 0, "38400 V.42bis", "COM2"},
        {"COM15", "9600", 15, 0, "9600", "COM15"},
        {"local", "0", 0, 1, "LOCAL", "COM0:"},
        {"Local", "14400", 0, 1, "LOCAL", "COM0:"},
        {"LOCAL", "LOCAL", 0, 1, "LOCAL", "COM0:"},
        {"COM0", "0", 0, 1, "LOCAL", "COM0"},
        {"COM0:", "0", 0, 1, "LOCAL", "COM0:"},
        {"COM16", "2400", 0, 1, "LOCAL", "COM16"},
        {"", "", 0, 1, "LOCAL", ""},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.portLine);
        platform::FakePlatform platform{fake.files, fake.environment};
        // Hides the fixture's door, so no port or rate is left over from the row before.
        Door door(platform.services);
        door.session.dropFilePath = dir.writeLines("DOOR.SYS", {c.portLine, c.rateLine});

        readDoorSys(door);
        writeDoorSys(door);

        EXPECT_EQ(door.session.comPort, c.comPort);
        EXPECT_EQ(door.session.localMode, c.localMode);
        EXPECT_EQ(door.session.baudRate, c.baudRate);
        const Lines lines = written();
        // Two lines went in and 32 come back, the count for a file without a main directory. The
        // assertion also guards the two indexes below.
        ASSERT_EQ(lines.size(), 32u);
        EXPECT_EQ(lines[0], c.portWritten);
        EXPECT_EQ(lines[1], c.rateLine);
    }
}

struct ConversionCase {
    int line;
    const char* text;
    // Reduces a field to an int, so that flags, minutes and date comparisons fit one table; for
    // the date rows 1 means the text matched.
    std::function<int(const Session&)> field;
    int fieldValue;
    const char* writtenBack;
};

TEST_F(DoorSysTest, FlagsGraphicsAndDatesAreConvertedOnReadingAndWrittenBackConverted) {
    // The inner lambda copies the member pointer, because it outlives this call inside the table.
    auto flag = [](int16_t Session::*member) { return [member](const Session& s) { return int(s.*member); }; };
    const ConversionCase cases[] = {
        {6, "y", flag(&Session::localDisplay), 0, "N"},
        {7, "Y", flag(&Session::printerOn), -1, "Y"},
        {8, "yes", flag(&Session::pageBell), 0, "N"},
        {38, "Y", flag(&Session::errorCorrected), 1, "Y"},
        {38, "y", flag(&Session::errorCorrected), 0, "N"},
        {38, "-1", flag(&Session::errorCorrected), 0, "N"},
        {20, "gr", flag(&Session::ansiRequested), -1, "GR"},
        {20, "rip", flag(&Session::ansiRequested), -1, "RIP"},
        {20, "ng", flag(&Session::ansiRequested), 0, "NG"},
        {20, "", flag(&Session::ansiRequested), 0, ""},
        {17, "12/31/93", [](const Session& s) { return int(s.lastDateCalled == "12-31-93"); }, 1, "12-31-93"},
        {17, "12/31/1993", [](const Session& s) { return int(s.lastDateCalled == "12-31-93"); }, 1, "12-31-93"},
        {17, "", [](const Session& s) { return int(s.lastDateCalled.empty()); }, 1, ""},
        {44, "", [](const Session& s) { return int(s.logonMinute); }, 10 * 60 + 0, "10:00"},
        {44, "7:05", [](const Session& s) { return int(s.logonMinute); }, 7 * 60 + 5, "7:05"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        platform::FakePlatform platform{fake.files, fake.environment};  // ten o'clock
        Door door(platform.services);
        Lines lines = fullDoorSys;
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines("DOOR.SYS", lines);

        readDoorSys(door);
        writeDoorSys(door);

        EXPECT_EQ(c.field(door.session), c.fieldValue);
        EXPECT_EQ(written().at(c.line - 1), c.writtenBack);
    }
}

TEST_F(DoorSysTest, TheConferenceGoesBackWithoutLeadingBlanksAndNumbersAsPlainDecimal) {
    place(fullDoorSys);
    readDoorSys(door);
    // Changed after reading, so the trimming seen below is the writer's work. Only the leading
    // blanks go; the one behind stays.
    door.session.currentConference = "  12 ";
    door.session.defaultColor = -1;
    door.session.securityLevel = 2147483647;

    writeDoorSys(door);

    const Lines lines = written();
    EXPECT_EQ(lines.at(23), "12 ");
    EXPECT_EQ(lines.at(40), "-1");
    EXPECT_EQ(lines.at(14), "2147483647");
}

TEST_F(DoorSysTest, TheDirectoryLinesDecideHowManyLinesGoBack) {
    const struct {
        const char* mainDir;
        const char* genDir;
        size_t lines;
    } cases[] = {{"", "", 32}, {"", "C:\\GEN\\", 32}, {"C:\\MAIN\\", "", 33}, {"C:\\MAIN\\", "C:\\GEN\\", 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mainDir) + " / " + c.genDir);
        Lines lines = fullDoorSys;
        lines[32] = c.mainDir;
        lines[33] = c.genDir;
        place(lines);
        readDoorSys(door);
        door.session.minutesRemaining = door.session.minutesLeft;

        writeDoorSys(door);

        const std::string text = dir.read("DOOR.SYS");
        EXPECT_EQ(text, crlf(Lines(lines.begin(), lines.begin() + long(c.lines))));
    }
}

TEST_F(DoorSysTest, ANumberTooLargeForItsFieldIsAnOverflowInTheReader) {
    // These lines fill 16-bit fields, and 32768 is one more than such a field holds.
    for (int line : {4, 16, 51}) {
        SCOPED_TRACE(line);
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        Lines lines = fullDoorSys;
        lines[line - 1] = "32768";
        door.session.dropFilePath = dir.writeLines("DOOR.SYS", lines);

        EXPECT_EQ(failureOf([&] { readDoorSys(door); }), 6);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        // The reader's own location; a failing writer claims 9919 instead.
        EXPECT_EQ(door.trap.claimedLocation, 30);
    }
}

TEST_F(DoorSysTest, AMissingFileIsLoggedAsFileNotFoundAtTheReadersLocation) {
    // The folder does not exist either, and this is still reported as file not found, error 53.
    door.session.dropFilePath = dir.path("ABSENT/DOOR.SYS");

    const int exitCode = runEntry(door, [&] { readDoorSys(door); });

    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(fake.terminal.written.find("Error reading System File!!"), std::string::npos);
    const std::string log = dir.read("VANTRY.ERR");
    // 36 is the length of the expected text, so whatever follows "ON " is not compared.
    EXPECT_EQ(log.substr(0, 36), "Vantry: ERROR #  53  in Line 30  ON ") << log;
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::doorSys);
}

// The rewrite is refused half way (the process may not write more than a
// few bytes into any file): the BBS must still find its old DOOR.SYS whole,
// and no scratch file next to it. It stays on real folders: the limit is the
// kernel's, met by the real rewrite and its scratch file.
TEST_F(DoorSysRealNodeTest, AFailedRewriteLeavesTheOldFileWhole) {
    place(fullDoorSys);
    const std::string before = dir.read("DOOR.SYS");
    readDoorSys(door);
    // Differs from the 90 in the file, so a rewrite that got through would show in the comparison
    // with `before`.
    door.session.minutesRemaining = 1;

    int16_t code = 0;
    {
        // The block ends the limit before the checks run, so they and the test's own output are
        // not held to it. 64 bytes is less than the file needs, so the write stops part way.
        const FileSizeLimit limit(64);
        code = failureOf([&] { writeDoorSys(door); });
    }

    // Which error arises is left open; it only has to be reported, with the writer's group and
    // location.
    EXPECT_NE(code, 0);
    EXPECT_EQ(door.trap.group, TrapGroup::dropWriter);
    EXPECT_EQ(door.trap.claimedLocation, 9919);
    EXPECT_EQ(dir.read("DOOR.SYS"), before);
    // A scratch file left behind would appear here as a second name.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"DOOR.SYS"}));
}

}  // namespace
}  // namespace dropfiles
