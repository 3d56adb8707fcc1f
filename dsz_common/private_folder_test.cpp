#include "dsz_common/private_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/scratch_directory.h"
#include "platform/real_file_system.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// The machine's own folders: the locks must hold between processes.
platform::RealFileSystem files;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A run in a process of its own that makes its folder, puts a file in it and
// waits to be killed.
struct RunInChild {
    explicit RunInChild(const std::string& parent) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid = fork();
        if (pid == 0) {
            PrivateFolder folder(files, parent, ".run-");
            std::ofstream(folder.path() + "/part.bin") << "half";
            const std::string name = fs::path(folder.path()).filename().string();
            if (write(ready[1], name.data(), name.size()) != ssize_t(name.size())) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char name[64] = {};
        EXPECT_GT(read(ready[0], name, sizeof name - 1), 0);
        close(ready[0]);
        folderName = name;
    }
    void kill() {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_t pid;
    std::string folderName;
};

TEST(PrivateFolder, IsMadeUnderItsPrefixAndGoesWithItsRun) {
    platform::testing::ScratchDirectory scratch;
    std::string path;
    {
        PrivateFolder folder(files, scratch.path().string(), ".mine-");
        ASSERT_TRUE(folder.made());
        path = folder.path();
        EXPECT_EQ(fs::path(path).parent_path(), scratch.path());
        EXPECT_EQ(fs::path(path).filename().string().rfind(".mine-", 0), 0u);
        std::ofstream(path + "/inside") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(PrivateFolder(files, (scratch.path() / "no-such-folder").string(), ".mine-").made());
}

TEST(PrivateFolder, ASweepTakesOnlyTheFoldersOfRunsThatWereKilled) {
    platform::testing::ScratchDirectory scratch;
    const std::string parent = scratch.path().string();
    PrivateFolder live(files, parent, ".run-");
    RunInChild killed(parent);
    RunInChild alive(parent);
    killed.kill();
    // Names that only look alike are no run's folders.
    fs::create_directory(scratch.path() / ".run-short");
    std::ofstream(scratch.path() / ".run-AbCdEf") << "a file, not a folder";
    fs::create_directory(scratch.path() / "elsewhere");
    fs::create_directory_symlink(scratch.path() / "elsewhere", scratch.path() / ".run-LiNkEd");

    std::vector<std::string> recovered;
    sweepAbandoned(files, parent, ".run-", [&](const std::string& folder) {
        recovered.push_back(fs::path(folder).filename().string());
        EXPECT_TRUE(fs::exists(fs::path(folder) / "part.bin"));
    });
    EXPECT_EQ(recovered, std::vector<std::string>{killed.folderName});
    const std::string liveName = fs::path(live.path()).filename().string();
    EXPECT_EQ(namesIn(scratch.path()),
              (std::set<std::string>{liveName, liveName + ".lock", alive.folderName, alive.folderName + ".lock",
                                     ".run-short", ".run-AbCdEf", "elsewhere", ".run-LiNkEd"}));
    alive.kill();
    sweepAbandoned(files, parent, ".run-");
    EXPECT_FALSE(fs::exists(scratch.path() / alive.folderName));
    EXPECT_TRUE(fs::exists(live.path()));
}

// Runs that make their folders and sweep the others' all at once: no live
// run's folder is ever taken.
TEST(PrivateFolder, RunsThatMakeAndSweepAtOnceNeverTakeALiveOne) {
    platform::testing::ScratchDirectory scratch;
    const std::string parent = scratch.path().string();
    std::vector<pid_t> children;
    for (int c = 0; c < 8; ++c) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int round = 0; round < 150; ++round) {
                PrivateFolder folder(files, parent, ".run-");
                if (!folder.made()) _exit(2);
                std::ofstream(folder.path() + "/mine") << "x";
                sweepAbandoned(files, parent, ".run-");
                if (!fs::exists(folder.path() + "/mine")) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A run of an earlier version holds its folder by a lock on the folder
// alone: a sweep leaves it until that run has ended; and such a run's sweep
// finds a live folder of this version held the same way.
TEST(PrivateFolder, RunsOfEarlierVersionsAndThisOneNeverTakeEachOthersFolders) {
    platform::testing::ScratchDirectory scratch;
    const fs::path old = scratch.path() / ".run-OlDvEr";
    fs::create_directory(old);
    std::ofstream(old / "part.bin") << "theirs";
    const int held = open(old.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    sweepAbandoned(files, scratch.path().string(), ".run-");
    EXPECT_TRUE(fs::exists(old / "part.bin"));
    close(held);
    sweepAbandoned(files, scratch.path().string(), ".run-");
    EXPECT_FALSE(fs::exists(old));

    PrivateFolder mine(files, scratch.path().string(), ".run-");
    const int probe = open(mine.path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);  // what an earlier version's sweep tries
    close(probe);
}

// The lock is a record lock on a file of its own beside the folder, opened
// for writing, so that NFS and SMB hold it between machines too.
TEST(PrivateFolder, IsHeldByARecordLockOnAFileBesideIt) {
    platform::testing::ScratchDirectory scratch;
    PrivateFolder folder(files, scratch.path().string(), ".mine-");
    ASSERT_TRUE(folder.made());
    const std::string lockFile = folder.path() + ".lock";
    const int fd = open(lockFile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK);  // another holds it
    close(fd);
    EXPECT_EQ(fs::file_size(lockFile), 0u);
}

// A file system that refuses to lock a folder, as NFS does: the folders are
// still made, held, told from those of ended runs, and swept with their
// lock files.
TEST(PrivateFolder, WorksWhereFoldersCannotBeLocked) {
    platform::FakeFileSystem fake;
    fake.folders.insert("/IN");
    ASSERT_EQ(fake.lockFile("/IN", true), nullptr);
    auto live = std::make_unique<PrivateFolder>(fake, "/IN", ".dsz-rz-");
    ASSERT_TRUE(live->made());
    const std::string livePath = live->path();
    fake.write(livePath + "/part.bin", "half");
    // A run that was killed left its folder and its lock file, unlocked.
    fake.folders.insert("/IN/.dsz-rz-000123");
    fake.write("/IN/.dsz-rz-000123/whole.pkt", "whole");
    fake.write("/IN/.dsz-rz-000123.lock", "");
    // And one that ended between its two removals, its lock file.
    fake.write("/IN/.dsz-rz-000456.lock", "");
    std::vector<std::string> recovered;
    sweepAbandoned(fake, "/IN", ".dsz-rz-", [&](const std::string& f) { recovered.push_back(f); });
    EXPECT_EQ(recovered, std::vector<std::string>{"/IN/.dsz-rz-000123"});
    EXPECT_FALSE(fake.exists("/IN/.dsz-rz-000123"));
    EXPECT_FALSE(fake.exists("/IN/.dsz-rz-000123.lock"));
    EXPECT_FALSE(fake.exists("/IN/.dsz-rz-000456.lock"));
    EXPECT_EQ(fake.read(livePath + "/part.bin"), "half");
    live.reset();
    EXPECT_FALSE(fake.exists(livePath));
    EXPECT_FALSE(fake.exists(livePath + ".lock"));
    EXPECT_TRUE(fake.locked.empty());
}

}  // namespace
}  // namespace tolvex
