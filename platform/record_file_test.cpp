#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/fake/processes_at_once.h"
#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

using testing::ScratchDirectory;

int16_t failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Failure& failure) {
        return failure.code;
    }
    return 0;
}

std::string asText(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }
std::span<const uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(RecordFile, RecordsAreNumberedFromOneAndOnlyWholeRecordsInsideTheFileAreRead) {
    ScratchDirectory dir;
    dir.write("USERS", "aaaabbbbcc");
    std::array<uint8_t, 4> record{};

    readRecord(dir.path("USERS"), 2, record);
    EXPECT_EQ(asText(record), "bbbb");
    struct Case {
        const char* name;
        uint32_t number;
        int16_t failure;
    };
    for (const Case& c : {Case{"record 0", 0, 63}, Case{"cut off by the end", 3, 62}, Case{"past the end", 4, 63}}) {
        EXPECT_EQ(failureOf([&] { readRecord(dir.path("USERS"), c.number, record); }), c.failure) << c.name;
    }
    EXPECT_EQ(failureOf([&] { readRecord(dir.path("MISSING"), 1, record); }), 53);
    EXPECT_EQ(failureOf([&] { fileLength(dir.path("MISSING")); }), 53);
    EXPECT_EQ(fileLength(dir.path("USERS")), 10u);
}

// A user file or a caller log that is a FIFO (no writer, no reader) or a
// device is refused at once, never waited on or read for ever.
TEST(RecordFile, AnythingButARegularFileIsRefusedAtOnce) {
    ScratchDirectory dir;
    ASSERT_EQ(mkfifo(dir.path("FIFO").c_str(), 0644), 0);
    std::array<uint8_t, 4> record{};
    for (const std::string& path : {dir.path("FIFO"), std::string("/dev/zero")}) {
        EXPECT_EQ(failureOf([&] { readRecord(path, 1, record); }), 53) << path;
        EXPECT_EQ(failureOf([&] { fileLength(path); }), 53) << path;
        EXPECT_NE(failureOf([&] { writeRecord(path, 1, record); }), 0) << path;
        // The PCBoard caller log, appended to at a logoff.
        EXPECT_EQ(failureOf([&] { appendRecords(path, 4, record); }), 53) << path;
    }
}

TEST(RecordFile, AWriteReplacesOnlyItsRecordAndNeverShortensTheFile) {
    ScratchDirectory dir;
    dir.write("PCBOARD.SYS", "1111222233334444tail");

    writeRecord(dir.path("PCBOARD.SYS"), 2, asBytes("xxxx"));
    EXPECT_EQ(dir.read("PCBOARD.SYS"), "1111xxxx33334444tail");

    writeRecord(dir.path("NEW"), 1, asBytes("new!"));
    EXPECT_EQ(dir.read("NEW"), "new!");
    EXPECT_EQ(failureOf([&] { writeRecord(dir.path("NO/SUCH/DIR/FILE"), 1, asBytes("x")); }), 76);
}

// What another node wrote into the record since it was read survives; only
// the changed bytes are the writer's.
TEST(RecordFile, AnUpdateChangesTheRecordAsTheFileHoldsItNow) {
    ScratchDirectory dir;
    dir.write("USERS", "aaaabbbbcccc");
    std::array<uint8_t, 4> record{};
    readRecord(dir.path("USERS"), 2, record);
    dir.write("USERS", "aaaabBBbcccc");  // another node, meanwhile

    updateRecord(dir.path("USERS"), 2, record, [](std::span<uint8_t> r) { r[0] = 'X'; });

    EXPECT_EQ(dir.read("USERS"), "aaaaXBBbcccc");
    EXPECT_EQ(asText(record), "XBBb");
    EXPECT_EQ(failureOf([&] { updateRecord(dir.path("USERS"), 4, record, [](std::span<uint8_t>) {}); }), 63);
    EXPECT_EQ(dir.read("USERS"), "aaaaXBBbcccc");
}

// Another process asks whether it could write the record while the update
// is under way; POSIX shows a process its own locks only through another.
TEST(RecordFile, AnUpdateHoldsAWriteLockOnItsRecordOnly) {
    ScratchDirectory dir;
    dir.write("USERS", "aaaabbbbcccc");
    const std::string path = dir.path("USERS");
    auto lockedByOther = [&](off_t start) {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = start;
            probe.l_len = 4;
            const bool ok = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0;
            _exit(!ok ? 2 : probe.l_type == F_UNLCK ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    };
    int recordTwo = -1, recordThree = -1;
    std::array<uint8_t, 4> record{};

    updateRecord(path, 2, record, [&](std::span<uint8_t>) {
        recordTwo = lockedByOther(4);
        recordThree = lockedByOther(8);
    });

    EXPECT_EQ(recordTwo, 1);
    EXPECT_EQ(recordThree, 0);
}

// Nodes share the user file and the caller log. Each of several processes,
// started together, counts up a shared record and stamps it as its own, and
// logs one record a round: a count short of the total is a lost update, a
// record holding two stamps a mixed one.
TEST(RecordFile, NodesUpdatingAndLoggingAtOnceLoseAndMixNothing) {
    ScratchDirectory dir;
    constexpr int processes = 6, rounds = 150;
    constexpr size_t userLength = 400, logLength = 64;
    const std::string users = dir.path("USERS"), log = dir.path("CALLER");
    std::string before(3 * userLength, ' ');
    before.replace(userLength, 2, 2, '\0');  // the shared count
    dir.write("USERS", before);
    EXPECT_TRUE(testing::runAtOnce(processes, [&](int p) {
        const char stamp = char('A' + p);
        std::array<uint8_t, userLength> record{};
        const std::string logRecord = std::string(logLength - 2, stamp) + "\r\n";
        for (int round = 0; round < rounds; ++round) {
            updateRecord(users, 2, record, [&](std::span<uint8_t> r) {
                const uint32_t count = uint32_t(r[0]) | uint32_t(r[1]) << 8;
                std::fill(r.begin() + 2, r.end(), uint8_t(stamp));
                r[0] = uint8_t(count + 1);
                r[1] = uint8_t((count + 1) >> 8);
            });
            appendRecords(log, logLength, asBytes(logRecord));
        }
    }));

    const std::string shared = dir.read("USERS");
    ASSERT_EQ(shared.size(), 3 * userLength);
    EXPECT_EQ(uint8_t(shared[userLength]) | uint8_t(shared[userLength + 1]) << 8, processes * rounds);
    const std::string stamps = shared.substr(userLength + 2, userLength - 2);
    EXPECT_EQ(stamps, std::string(stamps.size(), stamps[0]));
    EXPECT_EQ(shared.substr(0, userLength), std::string(userLength, ' '));
    EXPECT_EQ(shared.substr(2 * userLength), std::string(userLength, ' '));

    const std::string logged = dir.read("CALLER");
    ASSERT_EQ(logged.size(), processes * rounds * logLength);
    std::array<int, processes> perProcess{};
    for (size_t at = 0; at < logged.size(); at += logLength) {
        const char stamp = logged[at];
        ASSERT_TRUE(stamp >= 'A' && stamp < 'A' + processes);
        EXPECT_EQ(logged.substr(at, logLength), std::string(logLength - 2, stamp) + "\r\n");
        ++perProcess[stamp - 'A'];
    }
    for (int count : perProcess) EXPECT_EQ(count, rounds);
}

TEST(RecordFile, AppendedRecordsFollowTheLastWholeRecord) {
    ScratchDirectory dir;
    appendRecords(dir.path("CALLER"), 4, asBytes("one."));
    appendRecords(dir.path("CALLER"), 4, asBytes("two.three"));  // a record cut off by a crash
    appendRecords(dir.path("CALLER"), 4, asBytes("fourfive"));

    EXPECT_EQ(dir.read("CALLER"), "one.two.threfourfive");  // the stray "e" overwritten
}

// Runs `operation` in a child whose files may not grow past `limit` bytes,
// as on a full disk; the failure code it ended with.
int16_t failureWithinSizeLimit(rlim_t limit, const std::function<void()>& operation) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(1);
        _exit(failureOf(operation));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? int16_t(WEXITSTATUS(status)) : -1;
}

TEST(RecordFile, AWriteCutOffPartWayLeavesTheFileAsItWas) {
    ScratchDirectory dir;
    const std::string path = dir.path("USERS");
    const std::string before = "1111222233334444";
    struct Case {
        const char* name;
        rlim_t limit;  // inside the record written
        std::function<void()> write;
    };
    std::array<uint8_t, 4> record{};
    const Case cases[] = {
        {"a record replaced", 6, [&] { writeRecord(path, 2, asBytes("xxxx")); }},
        {"a record updated", 10,
         [&] { updateRecord(path, 3, record, [](std::span<uint8_t> r) { std::fill(r.begin(), r.end(), 'y'); }); }},
        {"a record added", 18, [&] { writeRecord(path, 5, asBytes("zzzz")); }},
        {"records appended", 22, [&] { appendRecords(path, 4, asBytes("fivesix.")); }},
    };
    for (const Case& c : cases) {
        dir.write("USERS", before);
        EXPECT_EQ(failureWithinSizeLimit(c.limit, c.write), 61) << c.name;
        EXPECT_EQ(dir.read("USERS"), before) << c.name;
    }
}

}  // namespace
}  // namespace platform
