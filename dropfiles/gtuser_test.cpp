/*
 * Checks how readGtuser turns one line into session fields and how it fails on input it cannot
 * take. GtLine builds a well-formed line in which a test changes a value or two; readLine sets the
 * clock, writes the line to the file and runs the reader on a fresh door. The tables that use
 * readLine therefore never see session values left by an earlier case, though the doors share the
 * fixture's files. The failure tests call the reader inside failureOf instead, and compare the
 * error code and the location left in the trap.
 */
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "platform/fake/fake_platform.h"

namespace dropfiles {
namespace {

using testing::failureOf;

// The values of one GTUSER.BBS line, put together with single blanks
// except the two before the date, as GT writes it.
struct GtLine {
    // 'B' has the code 66, so the level is 117 - 66 = 51.
    std::string security = "B";
    std::string firstName = "JOHN";
    std::string lastName = "SMITH";
    std::string unused = "1,2,5";
    // The text before the comma goes to lockedBaudRate, the text after it to baudRate.
    std::string rates = "14400,38400";
    std::string graphics = "ANSI";
    std::string date = "03-15-94";
    // With readLine's default clock of 14:40 and the logon at 14:30, the defaults give min(52,
    // 180) - 10 = 42 minutes.
    std::string minutesLeft = "52";
    std::string minutesLimit = "180";
    std::string logonTime = "14:30";

    // The first blank before the date ends the graphics field, and the reader skips the second
    // when it looks for the date's end. Empty minutes still keep their blanks, so the nine bounds
    // are found even then.
    std::string text() const {
        return security + " " + firstName + " " + lastName + " " + unused + " " + rates + " " + graphics + "  " +
               date + " " + minutesLeft + " " + minutesLimit + " " + logonTime;
    }
};

struct GtuserTest : ::testing::Test {
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    // Built on fake's services, so it must stay declared after fake: members are initialised in
    // the order they are declared.
    Door door{fake.services};

    // A fresh door at `hour`:`minute` that has read `line` as GTUSER.BBS,
    // on the test's files.
    struct Read {
        // Takes over the fixture's files, so that a drop file written through dir is there for
        // this door too; the clock is set on this platform alone.
        explicit Read(GtuserTest& test) : platform{test.fake.files, test.fake.environment} {}
        platform::FakePlatform platform;
        Door door{platform.services};
    };
    // Split from the constructor so that a test can preset session fields first and then see
    // whether the reader changes them.
    void readLine(Read& read, const std::string& line, int hour = 14, int minute = 40) {
        read.platform.clock.set({2026, 12, 20, hour, minute, 0, 0});
        read.door.session.dropFilePath = dir.writeLines("GTUSER.BBS", {line});
        readGtuser(read.door);
    }
};

// As start-up leaves it: port and node from the configuration, the DOS path
// on drive C: upper-cased. Ten minutes after the logon. On real folders,
// where users meet the door.
struct GtuserRealNodeTest : testing::RealNodeTest {};

// Runs the reader over a whole line and looks at every field it sets, at two it must not set, and
// at the file's content before and after.
TEST_F(GtuserRealNodeTest, AGtLineFillsTheSessionAndLeavesTheFileAlone) {
    testing::useRealBbsNode(dir, "gtuser/01-gt-com1-ansi");
    const std::string before = dir.read("input/GT/GTUSER.BBS");
    fake.clock.set({2026, 12, 20, 14, 40, 0, 0});
    Session& s = door.session;
    s.dropFilePath = "C:\\GT\\GTUSER.BBS";
    // Neither value is in the line, so both must come through the read as they were set here.
    s.comPort = 3;
    s.nodeNumber = 7;

    readGtuser(door);

    EXPECT_EQ(s.dropFileKind, DropFileKind::gtuser);
    EXPECT_EQ(s.securityLevel, 51);
    EXPECT_EQ(s.firstName, "JOHN");
    EXPECT_EQ(s.lastName, "SMITH");
    EXPECT_EQ(s.userName, "JOHN SMITH");
    EXPECT_EQ(s.lockedBaudRate, "14400");
    EXPECT_EQ(s.baudRate, "38400");
    EXPECT_EQ(s.localMode, 0);
    EXPECT_EQ(s.ansiRequested, -1);
    EXPECT_EQ(s.lastDateCalled, "03-15-94");
    EXPECT_EQ(s.logonTime, "14:30");
    EXPECT_EQ(s.logonMinute, 14 * 60 + 30);
    // The clock stands at minute 880 of the day and the logon at 870, so ten minutes are gone.
    EXPECT_EQ(s.minutesLeft, 52 - 10);
    EXPECT_EQ(s.localDisplay, -1);
    EXPECT_EQ(s.comPort, 3);
    EXPECT_EQ(s.nodeNumber, 7);
    EXPECT_EQ(dir.read("input/GT/GTUSER.BBS"), before);
}

// Takes both ends of the three ranges and the characters just outside them, such as '/' before '0'
// and ':' after '9', which fall through to 63. "Bx" shows that only the first character counts:
// the level is that of "B".
TEST_F(GtuserTest, TheFirstCharacterCodesTheSecurityLevel) {
    const struct {
        std::string first;
        int32_t level;
    } cases[] = {
        {"0", 62}, {"5", 57}, {"9", 53}, {"A", 52}, {"Z", 27}, {"a", 26}, {"z", 1},  {"/", 63},
        {":", 63}, {"@", 63}, {"[", 63}, {"`", 63}, {"{", 63}, {"#", 63}, {"\x82", 63}, {"Bx", 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        GtLine line;
        line.security = c.first;
        Read read{*this};
        readLine(read, line.text());
        EXPECT_EQ(read.door.session.securityLevel, c.level);
    }
}

// LOCAL is searched for in the whole field after the split and then overwrites baudRate. "LOCAL,0"
// therefore first gives "LOCAL" and "0", and ends with "LOCAL" in both. The search is
// case-sensitive, so "local" stays an ordinary rate.
TEST_F(GtuserTest, TheRateFieldGivesThePortRateTheConnectRateOrALocalSession) {
    const struct {
        std::string rates;
        const char* lockedBaudRate;  // "-" where the field leaves it as it was
        const char* baudRate;
        int16_t localMode;
    } cases[] = {
        {"14400,38400", "14400", "38400", 0}, {"2400", "-", "2400", 0},    {"19200,", "19200", "", 0},
        {"LOCAL", "-", "LOCAL", 1},           {"0,LOCAL", "0", "LOCAL", 1}, {"LOCAL,0", "LOCAL", "LOCAL", 1},
        {"local", "-", "local", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rates);
        GtLine line;
        line.rates = c.rates;
        Read read{*this};
        // The reader sets lockedBaudRate only when there is a comma; this marker shows that it was
        // left alone.
        read.door.session.lockedBaudRate = "-";
        readLine(read, line.text());
        EXPECT_EQ(read.door.session.lockedBaudRate, c.lockedBaudRate);
        EXPECT_EQ(read.door.session.baudRate, c.baudRate);
        EXPECT_EQ(read.door.session.localMode, c.localMode);
    }
}

// A last name of ";" becomes one blank, and joining it to the first name adds another, hence the
// two blanks after JOHN. ansiRequested is set on an exact "ANSI" and is otherwise not touched, so
// a value of -1 from before survives "ASCII".
TEST_F(GtuserTest, NamesGraphicsAndTheDateComeFromTheirFields) {
    const struct {
        std::string lastName;
        std::string graphics;
        int16_t ansiBefore;
        const char* userName;
        int16_t ansiRequested;
    } cases[] = {
        {"SMITH", "ANSI", 0, "JOHN SMITH", -1},
        {";", "ANSI", 0, "JOHN  ", -1},  // no last name
        {"SMITH", "ansi", 0, "JOHN SMITH", 0},
        {"SMITH", "ASCII", 0, "JOHN SMITH", 0},
        {"SMITH", "ASCII", -1, "JOHN SMITH", -1},  // only ANSI changes it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastName + " " + c.graphics);
        GtLine line;
        line.lastName = c.lastName;
        line.graphics = c.graphics;
        Read read{*this};
        read.door.session.ansiRequested = c.ansiBefore;
        readLine(read, line.text());
        EXPECT_EQ(read.door.session.userName, c.userName);
        EXPECT_EQ(read.door.session.ansiRequested, c.ansiRequested);
        EXPECT_EQ(read.door.session.lastDateCalled, "03-15-94");
    }
}

// With one blank before the date, the search for its end starts at the date's second character and
// still finds the right blank. Blanks around the line must go before it is split: a leading one
// would be taken for the security code, and trailing ones would push the logon time out of the
// last five characters.
TEST_F(GtuserTest, ASingleBlankBeforeTheDateAndBlanksAroundTheLineAreReadAlike) {
    const std::string lines[] = {
        "B JOHN SMITH 1,2,5 14400,38400 ANSI 03-15-94 52 180 14:30",
        "  B JOHN SMITH 1,2,5 14400,38400 ANSI  03-15-94 52 180 14:30   ",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        Read read{*this};
        readLine(read, text);
        const Session& s = read.door.session;
        EXPECT_EQ(s.securityLevel, 51);
        EXPECT_EQ(s.lastDateCalled, "03-15-94");
        EXPECT_EQ(s.ansiRequested, -1);
        EXPECT_EQ(s.logonTime, "14:30");
        EXPECT_EQ(s.minutesLeft, 42);
    }
}

// The 23:55 case wraps: 5 - 1435 = -1430, which becomes 10 modulo 1440, so 45 - 10 = 35. A caller
// over the allowance gets a negative number, 20 - 30 = -10, not zero. Empty minutes read as 0.
TEST_F(GtuserTest, TheMinutesLeftAreTheSmallerOfTimeLeftAndLimitLessTheTimeSinceLogon) {
    const struct {
        const char* left;
        const char* limit;
        const char* logon;
        int hour;
        int minute;
        int16_t minutesLeft;
    } cases[] = {
        {"60", "45", "10:00", 10, 10, 35},
        {"30", "45", "10:00", 10, 10, 20},
        {"60", "99999", "10:00", 10, 0, 60},  // a limit beyond 16 bits only limits
        {"60", "45", "23:55", 0, 5, 35},      // logged on before midnight: ten minutes gone
        {"20", "90", "09:00", 9, 30, -10},
        {"", "", "12:00", 12, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + "/" + c.limit + " at " + c.logon);
        GtLine line;
        line.minutesLeft = c.left;
        line.minutesLimit = c.limit;
        line.logonTime = c.logon;
        Read read{*this};
        readLine(read, line.text(), c.hour, c.minute);
        EXPECT_EQ(read.door.session.minutesLeft, c.minutesLeft);
    }
}

// A line that is not a GTUSER.BBS line stops the door through the error
// trap with the reader's location, never a crash.
TEST_F(GtuserTest, AFileOutsideTheFormatIsTheReadersFailure) {
    // 40000 does not fit the 16-bit time left and gives code 6, whereas a limit of that size would
    // be accepted. Lines short of nine blanks give 5 while the bounds are sought, before the first
    // character is looked at, so an empty line never gets that far. A file with no line at all
    // gives 62.
    GtLine tooLong;
    tooLong.minutesLeft = "40000";
    const struct {
        const char* what;
        std::string bytes;
        int16_t code;
    } cases[] = {
        {"empty file", "", 62},
        {"empty line", "\r\n", 5},
        {"blank line", "    \r\n", 5},
        {"eight blanks", "B JOHN SMITH 1,2,5 14400,38400 ANSI 03-15-94 52 180\r\n", 5},
        {"one word", "B\r\n", 5},
        {"time left beyond 16 bits", tooLong.text() + "\r\n", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new door for each case, so that the trap values checked below come from this read.
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        dir.write("GTUSER.BBS", c.bytes);
        door.session.dropFilePath = dir.path("GTUSER.BBS");

        EXPECT_EQ(failureOf([&] { readGtuser(door); }), c.code);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        EXPECT_EQ(door.trap.claimedLocation, 45);
    }
}

// The kind is set although nothing could be read, because the reader's trap receives it before the
// file is checked for.
TEST_F(GtuserTest, AMissingFileIsFileNotFoundAtTheReadersLocation) {
    door.session.dropFilePath = dir.path("GT/GTUSER.BBS");

    EXPECT_EQ(failureOf([&] { readGtuser(door); }), 53);
    EXPECT_EQ(door.trap.claimedLocation, 45);
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::gtuser);
    EXPECT_NE(fake.terminal.written.find("Error reading System File!!"), std::string::npos);
}

}  // namespace
}  // namespace dropfiles
