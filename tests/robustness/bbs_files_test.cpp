// The BBS's files stay the BBS's, with the real program: a drop file that is
// a link is written back to the file it names, and a drop file,
// configuration file or account file that is not a regular file is refused
// at once, as a missing one is, instead of holding the node.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

class BbsFiles : public ::testing::Test {
protected:
    BbsFiles() { prepareNode(node.path(), "Marta Klein,10\r\n"); }

    // The door with a driver that moves nothing and ends well.
    std::optional<int> runDoor() {
        session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}, {"DSZ", "/bin/true"}});
        return session.serveUntilDoorEnds(120);
    }
    std::string errorLog() const { return readFile(node.path() / "VANTRY.ERR"); }

    ScratchDirectory node;
    fs::path dropFile = node.path() / "NODE1" / "DOOR.SYS";
    CallerSession session;
};

TEST_F(BbsFiles, ADropFileThatIsALinkIsWrittenBackToItsTarget) {
    const fs::path bbsOwn = node.path() / "bbs" / "node1" / "DOOR.SYS";
    writeFile(bbsOwn, readFile(dropFile));
    ASSERT_EQ(chmod(bbsOwn.c_str(), 0640), 0);
    fs::remove(dropFile);
    fs::create_symlink("../bbs/node1/DOOR.SYS", dropFile);
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();
    EXPECT_EQ(*exitCode, 62) << errorLog();
    EXPECT_TRUE(fs::is_symlink(dropFile));
    EXPECT_EQ(fs::read_symlink(dropFile), "../bbs/node1/DOOR.SYS");
    // Written back in the writer's form, the mode kept, nothing left beside.
    EXPECT_NE(readFile(bbsOwn).find("\r\n03-12-94\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(bbsOwn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderContents(bbsOwn.parent_path()).size(), 1u);
    EXPECT_EQ(folderContents(dropFile.parent_path()).size(), 1u);
}

TEST_F(BbsFiles, WhatIsNoRegularFileIsRefusedAsAMissingFileIs) {
    const auto fifo = [](const fs::path& file) { mkfifo(file.c_str(), 0644); };
    const auto linkToZero = [](const fs::path& file) { fs::create_symlink("/dev/zero", file); };
    const struct Case {
        const char* what;
        const char* file;  // in the node's folder, made anew by `make`
        std::function<void(const fs::path&)> make;
        const char* errorLine;      // the line in VANTRY.ERR, or nothing
        const char* callerMessage;  // what the caller is told, or nothing
    } cases[] = {
        {"a drop file that is a FIFO without a writer", "NODE1/DOOR.SYS", fifo, "#  53  in Line 30", nullptr},
        {"a drop file that links to /dev/zero", "NODE1/DOOR.SYS", linkToZero, "#  53  in Line 30", nullptr},
        {"a configuration file that is a FIFO", "door.cfg", fifo, "#  53  in Line 10", nullptr},
        {"an account file that is a FIFO", "tolvex.dat", fifo, nullptr,
         "No account file tolvex.dat Please talk to sysop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        const fs::path folder = scratch.path();
        prepareNode(folder, "Marta Klein,10\r\n");
        fs::remove(folder / c.file);
        c.make(folder / c.file);
        CallerSession caller;
        caller.startDoor(folder, {"door.cfg"}, {{"DRIVE_C", folder.string()}, {"DSZ", "/bin/true"}});
        const std::optional<int> exitCode = caller.serveUntilDoorEnds(120);
        ASSERT_TRUE(exitCode) << "the node is held";
        EXPECT_EQ(*exitCode, 0);
        const std::string errors = readFile(folder / "VANTRY.ERR");
        if (c.errorLine) {
            const std::vector<std::string> lines = linesOf(errors);
            ASSERT_EQ(lines.size(), 1u) << errors;
            EXPECT_NE(lines[0].find(c.errorLine), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        if (c.callerMessage) {
            EXPECT_TRUE(caller.callerScreen().shows(c.callerMessage)) << caller.callerScreen().text();
        }
    }
}

// The door's own logs never hold or end a session: a log that is no regular
// file is refused at once and said so on the console, and a log at the file
// size limit (with SIGXFSZ as a shell's ulimit leaves it) is a full disk.
// Either way the session runs to its end and the BBS gets its drop file.
TEST_F(BbsFiles, ALogThatCannotTakeALineNeverHoldsOrEndsTheSession) {
    const auto fifo = [](const fs::path& file) { mkfifo(file.c_str(), 0644); };
    const std::string nearlyFull = std::string(65536 - 40, 'o') + "\r\n";
    const struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // the log in the node's folder
        std::map<std::string, std::optional<std::string>> environment;
        const char* notice;
        bool sizeLimit = false;
    } cases[] = {
        {"TOLVEX.LOG a FIFO without a reader", fifo, {}, "Cannot write the log (not a regular file)"},
        {"TOLVEX_LOG naming /dev/zero", nullptr, {{"TOLVEX_LOG", "/dev/zero"}},
         "Cannot write the log (not a regular file)"},
        {"TOLVEX_LOG naming /dev/full", nullptr, {{"TOLVEX_LOG", "/dev/full"}},
         "Cannot write the log (not a regular file)"},
        {"TOLVEX.LOG at the file size limit", [&](const fs::path& file) { writeFile(file, nearlyFull); }, {},
         "Cannot write the log (File too large)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        const fs::path folder = scratch.path();
        prepareNode(folder, "Marta Klein,10\r\n");
        if (c.make) c.make(folder / "TOLVEX.LOG");
        CallerSession caller;
        if (c.sizeLimit) {
            caller.doorFileSizeLimit = 65536;
            caller.doorFileSizeSignal = true;
        }
        auto environment = c.environment;
        environment["DRIVE_C"] = folder.string();
        environment["DSZ"] = "/bin/true";
        caller.startDoor(folder, {"door.cfg"}, environment);
        const std::optional<int> exitCode = caller.serveUntilDoorEnds(120);
        ASSERT_TRUE(exitCode) << "the node is held";
        EXPECT_EQ(*exitCode, 62) << caller.consoleScreen().text();
        EXPECT_NE(readFile(folder / "NODE1" / "DOOR.SYS").find("\r\n03-12-94\r\n"), std::string::npos)
            << "no write-back";
        EXPECT_EQ(readFile(folder / "VANTRY.ERR"), "");
        const std::string& console = caller.consoleTranscript();
        const size_t notice = console.find(c.notice);
        EXPECT_NE(notice, std::string::npos) << console;
        EXPECT_EQ(console.find("Cannot write the log", notice + 1), std::string::npos) << "said more than once";
        if (c.sizeLimit) {
            EXPECT_EQ(readFile(folder / "TOLVEX.LOG"), nearlyFull) << "a torn line";
        }
    }
}

// VANTRY.ERR that is a FIFO without a reader: the failure is still shown
// and the door still ends at once, saying that the error log was refused.
TEST_F(BbsFiles, AnErrorLogThatIsNoRegularFileNeverHoldsTheDoor) {
    fs::remove(dropFile);
    ASSERT_EQ(mkfifo((node.path() / "VANTRY.ERR").c_str(), 0644), 0);
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << "the node is held";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(session.consoleScreen().shows("File not found")) << session.consoleScreen().text();
    EXPECT_NE(session.consoleTranscript().find("Cannot write VANTRY.ERR (not a regular file)"), std::string::npos)
        << session.consoleScreen().text();
    EXPECT_TRUE(fs::is_fifo(node.path() / "VANTRY.ERR"));
}

}  // namespace
}  // namespace e2e
