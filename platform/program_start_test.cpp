#include "platform/program_start.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchDirectory;

// What the child wrote to its standard output, through a socket pair.
std::string outputOf(ProgramStart start, int& status) {
    // The child is waited for before anything is read, so its output must fit in the socket's
    // buffer; more would block the child and the test with it.
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    start.descriptors.push_back({pair[1], STDOUT_FILENO});
    // Once moved to standard output, the child's first copy of this end is surplus.
    start.closed.push_back(pair[1]);
    status = runProgram(start);
    // The read loop ends only when no writing end is open, so the parent's copy must go first.
    close(pair[1]);
    std::string all;
    char buffer[256];
    for (ssize_t n; (n = read(pair[0], buffer, sizeof buffer)) > 0;) all.append(buffer, size_t(n));
    close(pair[0]);
    return all;
}

TEST(ProgramStart, TheChildGetsTheChangedEnvironmentAndTheParentKeepsItsOwn) {
    setenv("TOLVEX_START_KEPT", "parent", 1);
    setenv("TOLVEX_START_DROPPED", "parent", 1);
    setenv("TOLVEX_START_REPLACED", "parent", 1);
    ProgramStart start;
    start.argv = {"sh", "-c",
                  "printf '%s|%s|%s|%s' \"$TOLVEX_START_KEPT\" \"${TOLVEX_START_DROPPED-none}\" "
                  "\"$TOLVEX_START_REPLACED\" \"$TOLVEX_START_NEW\""};
    // One variable is left out, one replaced and one added; TOLVEX_START_KEPT is not named and so
    // must reach the child unchanged.
    start.environment = {{"TOLVEX_START_DROPPED", std::nullopt},
                         {"TOLVEX_START_REPLACED", "child"},
                         {"TOLVEX_START_NEW", "new"}};
    int status = -1;
    EXPECT_EQ(outputOf(start, status), "parent|none|child|new");
    EXPECT_EQ(status, 0);
    // The changes must be made to a copy, so the parent's values are still as set above.
    EXPECT_STREQ(std::getenv("TOLVEX_START_DROPPED"), "parent");
    EXPECT_STREQ(std::getenv("TOLVEX_START_REPLACED"), "parent");
    EXPECT_EQ(std::getenv("TOLVEX_START_NEW"), nullptr);
    for (const char* name : {"TOLVEX_START_KEPT", "TOLVEX_START_DROPPED", "TOLVEX_START_REPLACED"}) unsetenv(name);
}

TEST(ProgramStart, TheChildRunsInItsWorkingFolderWithDefaultSignals) {
    ScratchDirectory folder;
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so without a reset at the start the child would
    // ignore SIGHUP too.
    sigaction(SIGHUP, &ignore, &old);
    ProgramStart start;
    start.argv = {"sh", "-c", "pwd -P; grep '^SigIgn' /proc/self/status"};
    start.workingFolder = folder.path().string();
    int status = -1;
    const std::string output = outputOf(start, status);
    sigaction(SIGHUP, &old, nullptr);
    EXPECT_EQ(status, 0);
    // pwd -P prints the path with links resolved, so the expected path is made canonical as well.
    EXPECT_EQ(output.substr(0, output.find('\n')), fs::canonical(folder.path()).string());
    // The hang-up the parent ignores is the child's to take (bit 0 is SIGHUP).
    const unsigned long ignored = std::stoul(output.substr(output.find(':') + 1), nullptr, 16);
    // Signal n has bit n - 1 in the mask: a mask ending in 1 would mean SIGHUP is still ignored.
    EXPECT_EQ(ignored & 1u, 0u) << output;
}

TEST(ProgramStart, AProgramThatCannotStartIsToldAtTheStart) {
    ScratchDirectory folder;
    // The reason may differ by user: a folder on PATH that this user may
    // not search makes a name that is nowhere EACCES rather than ENOENT.
    const ProgramStart cases[] = {
        {{"no-such-program-on-path"}, {}, {}, "", {}},
        {{"/no/such/program"}, {}, {}, "", {}},
        {{"true"}, {}, {}, (folder.path() / "missing").string(), {}},
        {{}, {}, {}, "", {}},
    };
    // In turn: a name not on PATH, a missing absolute path, a good program with a missing working
    // folder, and no arguments at all.
    for (const ProgramStart& start : cases) {
        const Started started = startProgram(start);
        EXPECT_EQ(started.child, -1) << (start.argv.empty() ? "" : start.argv[0]);
        EXPECT_NE(started.error, 0);
        EXPECT_EQ(runProgram(start), cannotStartStatus);
    }
}

// A script without a "#!" line runs through /bin/sh, as execvp runs it,
// with its own path and arguments; by its path, or found on PATH.
TEST(ProgramStart, AScriptWithoutAnInterpreterLineRunsThroughTheShell) {
    ScratchDirectory folder;
    const fs::path script = folder.path() / "driver";
    folder.write("driver", "echo \"$0 $*\"\n");
    fs::permissions(script, fs::perms::owner_all);
    int status = -1;
    EXPECT_EQ(outputOf({{script.string(), "port", "1", "sz"}, {}, {}, "", {}}, status),
              script.string() + " port 1 sz\n");
    EXPECT_EQ(status, 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.path().string() + ":" + path).c_str(), 1);
    EXPECT_EQ(outputOf({{"driver", "rz"}, {}, {}, "", {}}, status), script.string() + " rz\n");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace platform
