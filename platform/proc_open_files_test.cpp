/*
 * Checks the /proc listing against this very process, whose file and offsets the test sets itself,
 * and against a child that has already ended. Files are matched by device and inode rather than by
 * name, so the check still works after an unlink.
 */
#include "platform/proc_open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

bool holds(const std::vector<OpenFile>& files, const struct stat& facts, int64_t position) {
    return std::any_of(files.begin(), files.end(), [&](const OpenFile& f) {
        return f.device == uint64_t(facts.st_dev) && f.inode == uint64_t(facts.st_ino) && f.position == position;
    });
}

TEST(ProcOpenFiles, TellsEachRegularFileWithItsOffsetAlsoOnceItsNameIsGone) {
    testing::ScratchDirectory folder;
    folder.write("mail.pkt", std::string(10'000, 'x'));
    const int file = open("mail.pkt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    struct stat facts {};
    ASSERT_EQ(fstat(file, &facts), 0);
    char block[4096];
    // One full block read leaves the offset at 4096, the position expected below.
    ASSERT_EQ(read(file, block, sizeof block), ssize_t(sizeof block));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);  // no regular file: never listed

    ProcOpenFiles machine;
    EXPECT_TRUE(machine.available());
    EXPECT_TRUE(holds(machine.of(getpid()), facts, 4096));
    ASSERT_EQ(lseek(file, 7000, SEEK_SET), 7000);
    // The open descriptor keeps the inode alive, so the facts taken earlier still identify the
    // file.
    unlink("mail.pkt");
    EXPECT_TRUE(holds(machine.of(getpid()), facts, 7000));
    for (const OpenFile& f : machine.of(getpid())) {
        struct stat pipeFacts {};
        fstat(ends[0], &pipeFacts);
        EXPECT_FALSE(f.inode == uint64_t(pipeFacts.st_ino) && f.device == uint64_t(pipeFacts.st_dev));
    }
    close(ends[0]);
    close(ends[1]);
    close(file);
    EXPECT_FALSE(holds(machine.of(getpid()), facts, 7000));
}

TEST(ProcOpenFiles, AProcessThatHasGoneHoldsNothing) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // Reaping the child removes its /proc/PID folder, so the listing fails at its first open() and
    // comes back empty.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(ProcOpenFiles().of(child).empty());
}

}  // namespace
}  // namespace platform
