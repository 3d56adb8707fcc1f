#include <gtest/gtest.h>

#include <string>

#include "dropfiles/common.h"
#include "platform/fake/scratch_directory.h"
#include "platform/fake/fake_platform.h"

namespace vantry {
namespace {

using platform::testing::ScratchDirectory;

struct Outcome {
    bool returned = false;  // the call came back (rather than ending the process)
    bool result = false;
    int exitCode = -1;
};

Outcome attempt(Door& door, bool (*choose)(Door&)) {
    Outcome outcome;
    try {
        outcome.result = choose(door);
        outcome.returned = true;
    } catch (const ProcessEnd& end) {
        outcome.exitCode = end.exitCode;
    }
    return outcome;
}

std::string shownAt(platform::FakePlatform& fake, int row) { return fake.console.rowText(row).substr(19); }

std::string blanks(size_t count) { return std::string(count, ' '); }

struct UnsupportedCase {
    const char* path;
    const char* format;
};

TEST(ReaderChoice, AFormatWithoutAReaderYetStopsWithAMessageInsteadOfRunningUnread) {
    const UnsupportedCase cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", "PCBOARD.SYS"},   {"C:\\PCB\\USERS.SYS", "USERS.SYS"},
        {"C:\\WWIV\\CALLINFO.BBS", "CALLINFO.BBS"}, {"C:\\RA\\DORINFO1.DEF", "DORINFOx.DEF"},
        {"C:\\RA\\DORINFO.DEF", "DORINFOx.DEF"},    {"C:\\SF\\SFDOORS.DAT", "SFDOORS.DAT"},
        {"C:\\WC\\USERINFO.DAT", "USERINFO.DAT"},   {"C:\\GT\\GTUSER.BBS", "GTUSER.BBS"},
        {"C:\\TB\\TRIBBS.SYS", "TRIBBS.SYS"},       {"/srv/bbs/node1/tribbs.sys", "TRIBBS.SYS"},
    };
    for (const UnsupportedCase& c : cases) {
        SCOPED_TRACE(c.path);
        platform::FakePlatform fake;
        fake.dos.storeExitCode(0);
        Door door(fake.services);
        door.session.dropFilePath = c.path;

        const Outcome outcome = attempt(door, readDropFile);

        EXPECT_FALSE(outcome.returned);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_FALSE(door.trap.claimed);
        EXPECT_EQ(door.session.dropFileKind, 0);
        EXPECT_EQ(shownAt(fake, 19).find(std::string(c.format) + " drop files are not supported yet."), 0u);
        EXPECT_EQ(shownAt(fake, 20).find("Set the BBS up to write DOOR.SYS for this door."), 0u);
    }
}

TEST(ReaderChoice, ANameOfNoKnownFormatIsLeftToTheCaller) {
    for (const char* path : {"", "C:\\BBS\\DOOR32.SYS", "C:\\BBS\\EXITINFO.BBS", "C:\\BBS\\DOOR.SYS.BAK",
                             "C:\\DORINFO1\\CHAIN.TXT"}) {
        SCOPED_TRACE(path);
        platform::FakePlatform fake;
        Door door(fake.services);
        door.session.dropFilePath = path;

        const Outcome outcome = attempt(door, readDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(shownAt(fake, 19), blanks(61));
    }
}

TEST(ReaderChoice, ADoorSysPathInAnyLetterCaseIsRead) {
    ScratchDirectory dir;
    for (const char* name : {"DOOR.SYS", "door.sys"}) {
        SCOPED_TRACE(name);
        platform::FakePlatform fake;
        Door door(fake.services);
        door.session.dropFilePath = dir.writeLines(name, {"COM3:", "9600", "8", "4"});

        const Outcome outcome = attempt(door, readDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(door.session.dropFileKind, 3);
        EXPECT_EQ(door.session.comPort, 3);
        EXPECT_EQ(door.session.nodeNumber, 4);
    }
}

TEST(WriterChoice, DoorSysIsRewrittenAndTheKindsWithoutAWriteBackWriteNothing) {
    ScratchDirectory dir;
    const std::string original = "COM1:\r\n2400\r\n";
    for (int16_t kind : {3, 5, 9}) {
        SCOPED_TRACE(kind);
        platform::FakePlatform fake;
        Door door(fake.services);
        dir.write("DOOR.SYS", original);
        door.session.dropFilePath = dir.path("DOOR.SYS");
        door.session.dropFileKind = kind;
        door.session.comPortText = "COM2:";

        const Outcome outcome = attempt(door, writeDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_TRUE(outcome.result);
        const std::string after = dir.read("DOOR.SYS");
        if (kind == 3) {
            EXPECT_EQ(platform::testing::splitLines(after).size(), 32u);
            EXPECT_EQ(after.substr(0, 7), "COM2:\r\n");
        } else {
            EXPECT_EQ(after, original);
        }
    }
}

TEST(WriterChoice, AKnownFormatWithoutAWriterYetIsNamedAndNoFileIsTouched) {
    ScratchDirectory dir;
    const struct {
        int16_t kind;
        const char* format;
    } cases[] = {{1, "PCBOARD.SYS"}, {2, "USERS.SYS"},    {4, "CALLINFO.BBS"}, {6, "DORINFOx.DEF"},
                 {7, "SFDOORS.DAT"}, {8, "USERINFO.DAT"}, {10, "TRIBBS.SYS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::FakePlatform fake;
        Door door(fake.services);
        door.session.dropFilePath = dir.path("DROP.FILE");
        door.session.dropFileKind = c.kind;

        const Outcome outcome = attempt(door, writeDropFile);

        // The session end goes on to log the caller off or hand it back.
        EXPECT_TRUE(outcome.returned);
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(shownAt(fake, 19).find(std::string(c.format) + " drop files are not supported yet."), 0u);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(WriterChoice, AKindOutsideTheTableIsLeftToTheSessionEnd) {
    for (int16_t kind : {0, 11, -1, 3000}) {
        SCOPED_TRACE(kind);
        platform::FakePlatform fake;
        Door door(fake.services);
        door.session.dropFileKind = kind;

        const Outcome outcome = attempt(door, writeDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(shownAt(fake, 19), blanks(61));
    }
}

}  // namespace
}  // namespace vantry
