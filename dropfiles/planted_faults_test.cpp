// Drop files on the in-memory file system, with the faults a real disk can
// have planted: what the door reports and what it leaves of the BBS's file.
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
using Operation = platform::FakeFileSystem::Operation;

const std::vector<std::string> doorSys = {"COM1:", "19200", "8", "1", "19200", "Y", "N", "Y", "Y", "Ann Smith"};

struct PlantedFaultTest : ::testing::Test {
    platform::FakePlatform fake;
    Door door{fake.services};

    PlantedFaultTest() { door.session.dropFilePath = fake.files.writeLines("NODE1/DOOR.SYS", doorSys); }
};

// A write-back that cannot finish leaves the BBS's file as it was and says
// why: a full disk (or a quota, or a size limit) is Disk Full, 61; a
// rename the system refuses is a path/file access error, 75.
TEST_F(PlantedFaultTest, AWriteBackThatFailsLeavesTheFileWholeWithTheCodeOfItsCause) {
    const struct {
        Operation operation;
        int error;
        int16_t code;
    } cases[] = {
        {Operation::write, ENOSPC, 61},
        {Operation::write, EDQUOT, 61},
        {Operation::write, EFBIG, 61},
        {Operation::write, EIO, 75},
        {Operation::rename, EACCES, 75},
        {Operation::rename, EXDEV, 75},
    };
    readDoorSys(door);
    const std::string before = fake.files.read("NODE1/DOOR.SYS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        platform::FakePlatform node;
        Door writing{node.services};
        writing.session = door.session;
        node.files.write("NODE1/DOOR.SYS", before);
        node.files.plant(c.operation, "NODE1/DOOR.SYS", c.error);
        EXPECT_EQ(failureOf([&] { writeDoorSys(writing); }), c.code);
        EXPECT_EQ(writing.trap.group, TrapGroup::dropWriter);
        EXPECT_EQ(node.files.read("NODE1/DOOR.SYS"), before);
    }
}

// A drop file that cannot be read is File not found, told by the check for
// the file before any reading with the system's reason, and the error log
// gets its line.
TEST_F(PlantedFaultTest, AReadErrorIsFileNotFoundWithTheReasonAndIsLogged) {
    fake.files.plant(Operation::read, "NODE1/DOOR.SYS", EIO);
    runEntry(door, [&] { readDoorSys(door); });
    EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
    const std::string log = fake.files.read("VANTRY.ERR");
    EXPECT_NE(log.find(" 53 "), std::string::npos) << log;
    EXPECT_NE(fake.console.rowText(21).find("NODE1/DOOR.SYS: Input/output error"), std::string::npos)
        << fake.console.rowText(21);
}

// Where even the error log cannot be written, the report on the screen
// still comes and the door still ends as it would.
TEST_F(PlantedFaultTest, AFullDiskUnderTheErrorLogEndsTheSessionAllTheSame) {
    fake.files.plant(Operation::read, "NODE1/DOOR.SYS", EIO);
    fake.files.plant(Operation::write, "VANTRY.ERR", ENOSPC);
    platform::FakePlatform logged;
    Door other{logged.services};
    other.session.dropFilePath = logged.files.writeLines("NODE1/DOOR.SYS", doorSys);
    logged.files.plant(Operation::read, "NODE1/DOOR.SYS", EIO);
    const int withLog = runEntry(other, [&] { readDoorSys(other); });
    EXPECT_EQ(runEntry(door, [&] { readDoorSys(door); }), withLog);
    EXPECT_FALSE(fake.files.exists("VANTRY.ERR"));
    EXPECT_EQ(fake.console.rowText(21), logged.console.rowText(21));
}

}  // namespace
}  // namespace dropfiles
