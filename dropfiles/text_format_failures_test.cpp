// The failures every text drop file can meet, for each format at its own
// error locations: a number too large for its field, a drop file that is not
// there, and a write-back whose folder has gone.
#include <gtest/gtest.h>

#include <cerrno>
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

using testing::failureOf;

// One numeric line that has to overflow. The line number counts from 1, so the test subtracts 1 to
// index its vector, and 0 is not a usable value.
struct TooLarge {
    size_t line;
    const char* text;
};

// What the three tests need to know about one format, so that a further format takes a row in
// textFormats and no new test. The two locations are what the trap must hold after a failure; for
// TRIBBS.SYS they are the 73 and 9950 of its LineFormat.
struct TextFormat {
    const char* name;           // as the BBS names the file
    void (*read)(Door&);
    void (*write)(Door&);
    int16_t readerLocation;
    int16_t writerLocation;
    std::vector<TooLarge> tooLarge;
    DropFileKind kindWhenMissing;  // none: not looked at
    bool staysRemoteWhenMissing;
    const char* fixture;        // a real node of this format
    const char* fixtureDropFile;
    int16_t rewriteFailure;     // 0: any failure
};

const TextFormat textFormats[] = {
    {"CALLINFO.BBS", readCallinfo, writeCallinfo, 20, 9917, {{5, "32768"}, {8, "32768"}, {22, "32768"}, {35, "32768"}},
     DropFileKind::none, false, "callinfo/04-wwiv-31-lines-bare-port", "WWIV/E/1/TEMP/callinfo.bbs", 75},
    {"DORINFO1.DEF", readDorinfo, writeDorinfo, 40, 9920, {{12, "32768"}}, DropFileKind::none, false,
     "dorinfo/04-wwiv-alias-dorinfo1-lowercase", "WWIV/E/1/TEMP/dorinfo1.def", 75},
    {"SFDOORS.DAT", readSfdoors, writeSfdoors, 120, 9922,
     {{1, "32768"}, {11, "2147483648"}, {16, "35791395"}, {16, "-35791395"}, {24, "40000"}},
     DropFileKind::sfdoors, true,
     "sfdoors/02-spitfire-local-39-lines", "SF/SFDOORS.DAT", 0},
    {"TRIBBS.SYS", readTribbs, writeTribbs, 73, 9950,
     {{1, "32768"}, {4, "2147483648"}, {7, "40000"}, {11, "32768"}, {12, "-32769"}}, DropFileKind::tribbs, false,
     "tribbs/02-sbbs-com1-115200-19-lines", "SBBS/NODE1/TRIBBS.SYS", 0},
};

// GoogleTest finds this through the namespace of TextFormat, so it has to stay beside the type.
// Without it a failing parameter is printed as raw bytes.
void PrintTo(const TextFormat& format, std::ostream* out) { *out << format.name; }

class TextFormatFailures : public ::testing::TestWithParam<TextFormat> {
protected:
    platform::FakeFileSystem dir;
    platform::FakeEnvironment environment;
};

// GoogleTest allows only letters, digits and underscores in these names, so the dot and what
// follows are cut: TRIBBS.SYS gives TRIBBS. Two rows with the same stem would clash.
std::string formatName(const ::testing::TestParamInfo<TextFormat>& info) {
    std::string name = info.param.name;
    return name.substr(0, name.find('.'));
}

TEST_P(TextFormatFailures, ANumberTooLargeForItsFieldIsAnOverflowInTheReader) {
    const TextFormat& format = GetParam();
    for (const TooLarge& c : format.tooLarge) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " " + c.text);
        platform::FakePlatform fake{dir, environment};
        Door door(fake.services);
        std::vector<std::string> lines(c.line);
        lines[c.line - 1] = c.text;
        door.session.dropFilePath = dir.writeLines(format.name, lines);

        EXPECT_EQ(failureOf([&] { format.read(door); }), 6);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        EXPECT_EQ(door.trap.claimedLocation, format.readerLocation);
    }
}

TEST_P(TextFormatFailures, AMissingFileIsLoggedAsFileNotFoundAtTheReadersLocation) {
    const TextFormat& format = GetParam();
    platform::FakePlatform fake{dir, environment};
    Door door(fake.services);
    door.session.dropFilePath = dir.path(std::string("ABSENT/") + format.name);

    // The result is 0 although the read fails, so the failure has to be looked for on the terminal
    // and in the log.
    EXPECT_EQ(runEntry(door, [&] { format.read(door); }), 0);

    EXPECT_NE(fake.terminal.written.find("Error reading System File!!"), std::string::npos);
    const std::string logged = "Vantry: ERROR #  53  in Line " + std::to_string(format.readerLocation) + "  ON ";
    const std::string log = dir.read("VANTRY.ERR");
    // Only the start of the log is compared, up to ON; whatever follows is left open.
    EXPECT_EQ(log.substr(0, logged.size()), logged) << log;
    if (format.kindWhenMissing != DropFileKind::none) {
        EXPECT_EQ(door.session.dropFileKind, format.kindWhenMissing);
    }
    // Only the configuration and the drop files whose failure leaves no
    // session at all switch to local mode.
    if (format.staysRemoteWhenMissing) {
        EXPECT_EQ(door.session.localMode, 0);
    }
}

TEST_P(TextFormatFailures, AFailedRewriteIsClaimedAtTheWritersLocation) {
    const TextFormat& format = GetParam();
    testing::useRealBbsNode(dir, format.fixture);
    platform::FakePlatform fake{dir, environment};
    Door door(fake.services);
    door.session.dropFilePath = dir.path(std::string("input/") + format.fixtureDropFile);
    format.read(door);
    // The BBS's node folder is gone by the end of the session.
    const std::string path = door.session.dropFilePath;
    dir.removeTree(path.substr(0, path.rfind('/')));
    // The planted error makes the write itself fail with a missing folder, whatever the fake does
    // with a path whose folder was removed.
    dir.plant(platform::FakeFileSystem::Operation::write, path, ENOENT);

    const int16_t code = failureOf([&] { format.write(door); });
    if (format.rewriteFailure != 0) {
        EXPECT_EQ(code, format.rewriteFailure);
    } else {
        EXPECT_NE(code, 0);
    }
    EXPECT_EQ(door.trap.group, TrapGroup::dropWriter);
    EXPECT_EQ(door.trap.claimedLocation, format.writerLocation);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextFormatFailures, ::testing::ValuesIn(textFormats), formatName);

}  // namespace
}  // namespace dropfiles
