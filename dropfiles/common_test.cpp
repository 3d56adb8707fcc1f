/*
 * Checks the steps that text drop-file readers share: reading a bounded number of lines, making
 * sure the file exists, and yes/no text. The doors run on a fake platform, so the tests can see
 * what reached the screen, how long the door waited and what its trap recorded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "platform/fake/fake_platform.h"
#include "session/door.h"

namespace dropfiles {
namespace {

using Lines = std::vector<std::string>;

struct DropFileTest : ::testing::Test {
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    Door door{fake.services};
};

TEST_F(DropFileTest, ReadsAtMostTheGivenLinesStrippedWithMissingOnesEmpty) {
    // Mixed line ends, blanks around values, an empty line inside.
    dir.write("door.sys", "  COM1:  \r\n2400 \n\r\n Marta Klein\r\nlast");
    // No existence check has run, so dropFileFound does not match and readDropLines opens this
    // path itself.
    door.session.dropFilePath = dir.path("DOOR.SYS");  // found whatever the letter case

    EXPECT_EQ(readDropLines(door, 7), (Lines{"COM1:", "2400", "", "Marta Klein", "last", "", ""}));
    EXPECT_EQ(readDropLines(door, 2), (Lines{"COM1:", "2400"}));
    EXPECT_EQ(readDropLines(door, 5, false), (Lines{"  COM1:  ", "2400 ", "", " Marta Klein", "last"}));
}

TEST_F(DropFileTest, AnExistingDropFilePassesTheCheckSilently) {
    door.session.dropFilePath = dir.writeLines("DOOR.SYS", {"COM1:"});

    checkDropFileExists(door, 30);

    EXPECT_EQ(fake.console.rowText(19), std::string(80, ' '));
    EXPECT_EQ(fake.clock.slept, std::chrono::milliseconds(0));
    // The check sets up its trap here too, but the trap claims a location only when a failure
    // leaves it.
    EXPECT_FALSE(door.trap.claimed);
}

TEST_F(DropFileTest, AMissingDropFileIsShownThenRaisesFileNotFoundAtTheReadersLocation) {
    for (int16_t location : {30, 120}) {
        SCOPED_TRACE(location);
        // Each location gets its own console and clock; on a shared clock the second case would
        // have slept eight seconds.
        platform::FakePlatform platform{fake.files, fake.environment};
        Door door(platform.services);
        door.session.dropFilePath = dir.path("NOWHERE.SYS");

        int16_t code = 0;
        try {
            checkDropFileExists(door, location);
        } catch (const platform::Failure& failure) {
            code = failure.code;
        }

        EXPECT_EQ(code, 53);
        EXPECT_TRUE(door.trap.claimed);
        EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
        EXPECT_EQ(door.trap.claimedLocation, location);
        // Column 20 is index 19; the message has 27 characters, and the blank after them shows
        // that nothing follows.
        EXPECT_EQ(platform.console.rowText(19).substr(19, 28), "Error reading System File!! ");
        EXPECT_EQ(platform.console.cell(19, 20).attribute, 0x0C);  // light red on black
        EXPECT_EQ(platform.clock.slept, std::chrono::seconds(4));
        EXPECT_NE(platform.terminal.written.find('\a'), std::string::npos);
    }
}

TEST(YesNo, OnlyAnExactYIsYes) {
    EXPECT_EQ(yesFlag("Y"), -1);
    for (const char* text : {"y", "N", "", "YES", " Y"}) {
        SCOPED_TRACE(text);
        // " Y" gives 0 because yesFlag strips nothing itself; readDropLines does that.
        EXPECT_EQ(yesFlag(text), 0);
    }
    EXPECT_STREQ(yesText(-1), "Y");
    EXPECT_STREQ(yesText(0), "N");
    EXPECT_STREQ(yesText(1), "N");
}

}  // namespace
}  // namespace dropfiles
