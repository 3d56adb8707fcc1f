/*
 * Checks with real folders and real processes that a private folder appears under its prefix and
 * goes with its object, and that a sweep takes the folders of dead processes while sparing those
 * still held. Forked children play the other runs: each makes a folder, sends its name back
 * through a pipe and sleeps until it is killed, so no destructor removes the folder.
 */
#include "tolvex/private_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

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
            // The unnamed stream closes at the end of the statement, so the file is complete
            // before the parent hears of the folder.
            std::ofstream(folder.path() + "/part.bin") << "half";
            const std::string name = fs::path(folder.path()).filename().string();
            // The name goes out last, so the parent's read also serves as its wait for the folder
            // and the file to exist.
            if (write(ready[1], name.data(), name.size()) != ssize_t(name.size())) _exit(1);
            pause();
            _exit(0);
        }
        // With the parent's copy closed, a child that dies before writing makes the read return 0
        // and the check fail, rather than block for good.
        close(ready[1]);
        char name[64] = {};
        EXPECT_GT(read(ready[0], name, sizeof name - 1), 0);
        close(ready[0]);
        folderName = name;
    }
    void kill() {
        ::kill(pid, SIGKILL);
        // Once the child has been waited for, its locks are gone, so a sweep that follows cannot
        // find them still held.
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
    // This folder belongs to the sweeping process itself and must survive both sweeps.
    PrivateFolder live(files, parent, ".run-");
    RunInChild killed(parent);
    RunInChild alive(parent);
    killed.kill();
    // Names that only look alike are no run's folders.
    fs::create_directory(scratch.path() / ".run-short");
    std::ofstream(scratch.path() / ".run-AbCdEf") << "a file, not a folder";
    fs::create_directory(scratch.path() / "elsewhere");
    // The name fits the six-character pattern, but a sweep must neither remove the link nor reach
    // through it.
    fs::create_directory_symlink(scratch.path() / "elsewhere", scratch.path() / ".run-LiNkEd");

    std::vector<std::string> recovered;
    sweepAbandoned(files, parent, ".run-", [&](const std::string& folder) {
        recovered.push_back(fs::path(folder).filename().string());
        EXPECT_TRUE(fs::exists(fs::path(folder) / "part.bin"));
    });
    // Comparing the whole list also proves that the killed run's folder was offered once.
    EXPECT_EQ(recovered, std::vector<std::string>{killed.folderName});
    EXPECT_EQ(namesIn(scratch.path()),
              (std::set<std::string>{fs::path(live.path()).filename().string(), alive.folderName, ".run-short",
                                     ".run-AbCdEf", "elsewhere", ".run-LiNkEd"}));
    alive.kill();
    sweepAbandoned(files, parent, ".run-");
    EXPECT_FALSE(fs::exists(scratch.path() / alive.folderName));
    EXPECT_TRUE(fs::exists(live.path()));
}

}  // namespace
}  // namespace tolvex
