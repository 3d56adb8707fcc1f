/*
 * Tests the DOS helpers at two levels: against fake services, whose clock and DOS state the tests
 * set and read back, and against RealDos for the version query and the stored exit code. The file
 * and directory tests work on real entries in a scratch directory. They name those entries by
 * relative path, so the scratch directory has to be the current one while they run.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fake/fake_platform.h"
#include "platform/real_dos.h"
#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

using platform::testing::ScratchDirectory;

TEST(DelaySeconds, SleepsThatManySecondsAndNothingForZeroOrLess) {
    const struct {
        int16_t count;
        std::chrono::milliseconds slept;
    } cases[] = {{0, std::chrono::milliseconds(0)},
                 {-1, std::chrono::milliseconds(0)},
                 {1, std::chrono::seconds(1)},
                 {5, std::chrono::seconds(5)}};
    for (const auto& c : cases) {
        // A new fake for each case keeps one case's sleep out of the next one's total.
        FakePlatformOnRealFiles fake;
        delaySeconds(fake.services, c.count);
        EXPECT_EQ(fake.clock.slept, c.slept) << c.count;
    }
}

class ExistsTests : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.write("door.sys", "x\r\n");
        scratch.write("readonly.txt", "x");
        chmod("readonly.txt", 0444);
        scratch.write("empty", "");
        std::filesystem::create_directory("IN");
        // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the
        // test run instead of failing it.
        mkfifo("fifo", 0644);
        // The path is 60 + 1 + 60 = 121 characters long; both levels are made in one call, as the
        // outer folder does not exist yet.
        std::filesystem::create_directories(longDirectory);
        scratch.write(longDirectory + "/drop.fil", "x");
    }
    // A path far longer than the 79 characters DOS allowed.
    const std::string longDirectory = std::string(60, 'd') + "/" + std::string(60, 'e');
    ScratchDirectory scratch;
};

// The embedded NUL case gives its length, 8 + 1 + 8 = 17, because a string built from the bare
// literal would end at the NUL and test nothing new.
TEST_F(ExistsTests, FileExistsIsTrueOnlyForWhatOpensForReading) {
    const struct {
        std::string path;
        int16_t expected;
    } cases[] = {
        {"door.sys", -1},
        {"DOOR.SYS", -1},  // names are found in any letter case
        {"readonly.txt", -1},
        {"empty", -1},
        {std::string("door.sys\0trailing", 17), -1},  // a name ends at its NUL
        // Only a regular file: a device or a FIFO (one without a writer
        // included) is no drop file, and asking must not wait.
        {"/dev/null", 0},
        {"/dev/zero", 0},
        {"fifo", 0},
        {longDirectory + "/drop.fil", -1},
        {"IN", 0},
        {"", 0},
        {"missing.sys", 0},
        {"nodir/door.sys", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fileExists(c.path), c.expected) << c.path;
}

TEST_F(ExistsTests, DirectoryExistsIsTrueOnlyForADirectoryAndLeavesItsAnswerInFound) {
    const struct {
        std::string path;
        int16_t expected;
    } cases[] = {
        {"IN", -1}, {"in", -1}, {".", -1}, {"/", -1}, {longDirectory, -1},
        {"door.sys", 0}, {"", 0}, {"missing", 0},
    };
    for (const auto& c : cases) {
        // 99 is neither answer, so a call that left found unwritten would show in both the true
        // and the false cases.
        int16_t found = 99;
        EXPECT_EQ(directoryExists(c.path, found), c.expected) << c.path;
        EXPECT_EQ(found, c.expected) << c.path;
    }
}

TEST(DirectoryExists, AFileNamedInIsNoDirectory) {
    ScratchDirectory scratch;
    scratch.write("IN", "not a directory");
    // Starts as the true answer, so the check below proves that a refusal resets it.
    int16_t found = -1;
    EXPECT_EQ(directoryExists("IN", found), 0);
    EXPECT_EQ(found, 0);
}

TEST(DosVersion, ReportsTheVersionAndDosOneAsOnePointZero) {
    FakePlatformOnRealFiles fake;
    const struct {
        int16_t major, minor, expectedMajor, expectedMinor;
    } cases[] = {{5, 0, 5, 0}, {3, 30, 3, 30}, {0, 0, 1, 0}};
    for (const auto& c : cases) {
        fake.dos.major = c.major;
        fake.dos.minor = c.minor;
        // The -1 values show that both outputs are written; only a major number of 0 is rewritten,
        // so 3.30 must come through unchanged.
        int16_t major = -1, minor = -1;
        dosVersion(fake.services, major, minor);
        EXPECT_EQ(major, c.expectedMajor);
        EXPECT_EQ(minor, c.expectedMinor);
    }
}

TEST(DosVersion, TheRealSystemPassesTheDosThreeTest) {
    RealDos dos;
    // Both starting values fail the checks below, so a query that wrote nothing could not pass.
    int16_t major = 0, minor = -1;
    dos.version(major, minor);
    EXPECT_GE(major, 3);
    EXPECT_GE(minor, 0);
}

// 318 is 256 + 62, so its low byte is 62. The last case shows that a stored 0 replaces an earlier
// code rather than counting as nothing stored.
TEST(SetExitCode, TheRealStoreHoldsTheLowByteOfTheLastCode) {
    const struct {
        std::vector<int> stored;
        int held;
    } cases[] = {
        {{}, 0},  // nothing stored: the session's end says 0
        {{1, 62}, 62},
        {{62, 1}, 1},
        {{318}, 62},
        {{62, 0}, 0},
    };
    for (const auto& c : cases) {
        FakePlatform fake;
        RealDos dos;
        // Services is filled by position: the real DOS store takes the fourth place among fakes,
        // and setExitCode uses no other service.
        Services os{fake.clock, fake.line, fake.console, dos, fake.runner, fake.waiter, fake.files, fake.environment};
        for (int code : c.stored) setExitCode(os, code);
        EXPECT_EQ(dos.storedExitCode(), c.held) << ::testing::PrintToString(c.stored);
    }
}

TEST(SetExitCode, StoresTheLowByte) {
    FakePlatformOnRealFiles fake;
    setExitCode(fake.services, 1);
    setExitCode(fake.services, 62 + 256);
    EXPECT_EQ(fake.dos.storedExitCode(), 62);
}

}  // namespace
}  // namespace platform
