/*
 * Tests how a drop file's name chooses its reader and how the session's kind chooses the writer.
 * Most readers and writers are told apart by making them fail: the file is missing, and the
 * location claimed in the door's trap shows which one ran. DOOR.SYS is also read and rewritten for
 * real. Names and kinds that the table lacks must come back as false with nothing shown on the
 * screen row that is checked.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dropfiles/common.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"  // splitLines
#include "session/door.h"

namespace dropfiles {
namespace {

using platform::FakeEnvironment;
using platform::FakeFileSystem;

struct Outcome {
    bool returned = false;  // the call came back (rather than ending the process)
    bool result = false;
    int exitCode = -1;
};

// Takes readDropFile or writeDropFile, which have the same signature. Only ProcessEnd is caught,
// and since returned is set after the call, a call that ended the process leaves it false and its
// exit code in exitCode.
Outcome attempt(Door& door, bool (*choose)(Door&)) {
    Outcome outcome;
    try {
        outcome.result = choose(door);
        outcome.returned = true;
    } catch (const vantry::ProcessEnd& end) {
        outcome.exitCode = end.exitCode;
    }
    return outcome;
}

// Skips the first 19 columns of the row. The tests compare the rest with 61 blanks, which together
// make a row of 80.
std::string shownAt(platform::FakePlatform& fake, int row) { return fake.console.rowText(row).substr(19); }

std::string blanks(size_t count) { return std::string(count, ' '); }

// A reader's or writer's failure, with the trap that claimed it.
struct Claim {
    int16_t code = 0;
    TrapGroup group = TrapGroup::framework;
    int16_t location = 0;
};

// The trap belongs to the door and outlives the exception, so its group and location can still be
// read in the handler. A call that raises nothing fails the test and gives an empty claim, whose
// code is 0.
Claim failureOf(Door& door, bool (*choose)(Door&)) {
    try {
        choose(door);
    } catch (const platform::Failure& failure) {
        return {failure.code, door.trap.group, door.trap.claimedLocation};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

// With no drop file there, each name reaches its own reader, which reports
// the missing file at its own location.
TEST(ReaderChoice, EachFormatNameReachesItsOwnReader) {
    // USERINFO.DAT shares location 30 with DOOR.SYS; its row names readUserinfoWithDoorSys as the
    // reader. The two lower-case paths show that the end of the path is upper-cased before it is
    // compared.
    const struct {
        const char* path;
        int16_t location;
    } cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", 50},  {"C:\\PCB\\USERS.SYS", 80},    {"C:\\BBS\\DOOR.SYS", 30},
        {"C:\\WWIV\\CALLINFO.BBS", 20}, {"C:\\RA\\DORINFO1.DEF", 40},  {"C:\\RA\\DORINFO.DEF", 40},
        {"C:\\SF\\SFDOORS.DAT", 120},   {"C:\\WC\\USERINFO.DAT", 30},  {"C:\\GT\\GTUSER.BBS", 45},
        {"C:\\TB\\TRIBBS.SYS", 73},     {"/srv/bbs/node1/tribbs.sys", 73},
        {"C:\\MYS\\TEMP1\\DOOR32.SYS", 32}, {"/srv/bbs/node1/door32.sys", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::FakePlatform fake;
        fake.files.drives['C'] = "";
        Door door(fake.services);
        door.session.dropFilePath = c.path;

        const Claim claim = failureOf(door, readDropFile);

        // The code is the same for every missing file, so only the location tells the readers
        // apart.
        EXPECT_EQ(claim.code, 53);
        EXPECT_EQ(claim.group, TrapGroup::dropReader);
        EXPECT_EQ(claim.location, c.location);
    }
}

// Only the end of the path counts. For DOOR.SYS.BAK the last eight characters are ".SYS.BAK", not
// "DOOR.SYS". For the last path the twelve that are searched are "O1\CHAIN.TXT", so DORINFO in a
// folder name does not match.
TEST(ReaderChoice, ANameOfNoKnownFormatIsLeftToTheCaller) {
    for (const char* path : {"", "C:\\BBS\\DOOR33.SYS", "C:\\BBS\\EXITINFO.BBS", "C:\\BBS\\DOOR.SYS.BAK",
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
    FakeFileSystem dir;
    FakeEnvironment environment;
    for (const char* name : {"DOOR.SYS", "door.sys"}) {
        SCOPED_TRACE(name);
        platform::FakePlatform fake{dir, environment};
        Door door(fake.services);
        // Four lines are enough here: the port comes from "COM3:" on the first and the node from
        // "4" on the last.
        door.session.dropFilePath = dir.writeLines(name, {"COM3:", "9600", "8", "4"});

        const Outcome outcome = attempt(door, readDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(door.session.dropFileKind, DropFileKind::doorSys);
        EXPECT_EQ(door.session.comPort, 3);
        EXPECT_EQ(door.session.nodeNumber, 4);
    }
}

// True from writeDropFile means that the table has a row for the kind, not that a file was
// written: the last three kinds have a row without a writer.
TEST(WriterChoice, DoorSysIsRewrittenAndTheKindsWithoutAWriteBackWriteNothing) {
    FakeFileSystem dir;
    FakeEnvironment environment;
    const std::string original = "COM1:\r\n2400\r\n";
    using K = DropFileKind;
    for (DropFileKind kind : {K::doorSys, K::unused, K::gtuser, K::door32Sys}) {
        SCOPED_TRACE(int(kind));
        platform::FakePlatform fake{dir, environment};
        Door door(fake.services);
        // Put back for each kind, because the turn of doorSys rewrites the file that the later
        // kinds must leave unchanged.
        dir.write("DOOR.SYS", original);
        door.session.dropFilePath = dir.path("DOOR.SYS");
        door.session.dropFileKind = kind;
        // Differs from the COM1: in the file, so a rewrite shows in the first line.
        door.session.comPortText = "COM2:";

        const Outcome outcome = attempt(door, writeDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_TRUE(outcome.result);
        const std::string after = dir.read("DOOR.SYS");
        if (kind == DropFileKind::doorSys) {
            EXPECT_EQ(platform::testing::splitLines(after).size(), 32u);
            EXPECT_EQ(after.substr(0, 7), "COM2:\r\n");
        } else {
            EXPECT_EQ(after, original);
        }
    }
}

// A drop file in a folder that is not there: each kind reaches its own
// writer, which fails at its own location.
TEST(WriterChoice, EachKindReachesItsOwnWriter) {
    const struct {
        DropFileKind kind;
        int16_t location;
    } cases[] = {{DropFileKind::pcboardSys, 9921}, {DropFileKind::usersSys, 9924}, {DropFileKind::doorSys, 9919},
                 {DropFileKind::callinfo, 9917},   {DropFileKind::dorinfo, 9920},  {DropFileKind::sfdoors, 9922},
                 {DropFileKind::userinfo, 9923},   {DropFileKind::tribbs, 9950}};
    FakeFileSystem dir;
    FakeEnvironment environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        platform::FakePlatform fake{dir, environment};
        Door door(fake.services);
        // The name fits no format, so only dropFileKind can have led to the writer.
        door.session.dropFilePath = dir.path("GONE/DROP.FILE");
        // Both operations are made to fail, so it does not matter whether a writer first reads the
        // old file or opens it for writing.
        for (auto operation : {FakeFileSystem::Operation::read, FakeFileSystem::Operation::write}) {
            dir.plant(operation, "GONE/DROP.FILE", ENOENT);  // no such folder
        }
        door.session.dropFileKind = c.kind;

        const Claim claim = failureOf(door, writeDropFile);

        EXPECT_NE(claim.code, 0);
        EXPECT_EQ(claim.group, TrapGroup::dropWriter);
        EXPECT_EQ(claim.location, c.location);
    }
}

// No row has these kinds, so the search runs to its end and gives false. K::unused is different:
// it has a row, and the result there is true.
TEST(WriterChoice, AKindOutsideTheTableIsLeftToTheSessionEnd) {
    for (int16_t code : {0, 12, -1, 3000}) {
        SCOPED_TRACE(code);
        platform::FakePlatform fake;
        Door door(fake.services);
        door.session.dropFileKind = DropFileKind(code);

        const Outcome outcome = attempt(door, writeDropFile);

        EXPECT_TRUE(outcome.returned);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(shownAt(fake, 19), blanks(61));
    }
}


// The names the sysop reads in the session log and the set-up check are the
// ones the readers match.
TEST(KindNames, EachKindIsNamedAsItsFileAndOnlyThoseWithAFileHaveAName) {
    using K = DropFileKind;
    // A null name has two sources: K::unused has a row whose fileName is null, while K::none, 12
    // and -1 have no row. The name for dorinfo keeps its x, since it is the table's text and not
    // the name of the session's own file.
    const struct {
        DropFileKind kind;
        const char* name;
    } cases[] = {
        {K::pcboardSys, "PCBOARD.SYS"}, {K::usersSys, "USERS.SYS"},     {K::doorSys, "DOOR.SYS"},
        {K::callinfo, "CALLINFO.BBS"},  {K::dorinfo, "DORINFOx.DEF"},   {K::sfdoors, "SFDOORS.DAT"},
        {K::userinfo, "USERINFO.DAT"},  {K::gtuser, "GTUSER.BBS"},      {K::tribbs, "TRIBBS.SYS"},
        {K::door32Sys, "DOOR32.SYS"},   {K::none, nullptr},             {K::unused, nullptr},
        {DropFileKind(12), nullptr},    {DropFileKind(-1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_STREQ(dropFileName(c.kind), c.name);  // two null pointers are equal, one is not
    }
}

}  // namespace
}  // namespace dropfiles
