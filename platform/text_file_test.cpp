#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/failure.h"
#include "platform/fake/processes_at_once.h"
#include "platform/fake/scratch_directory.h"
#include "platform/real_file_system.h"

namespace platform {
namespace {

using platform::testing::ScratchDirectory;

// The real files: these tests try what the machine does.
RealFileSystem files;

std::vector<std::string> allLines(const std::string& path) {
    TextReader reader(files, path);
    std::vector<std::string> lines;
    // readLine returns true for an empty line, so the loop ends at the end of the file and not at
    // the first blank line.
    for (std::string line; reader.readLine(line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> allItems(const std::string& path) {
    TextReader reader(files, path);
    std::vector<std::string> items;
    for (std::string item; reader.readItem(item);) items.push_back(item);
    return items;
}

// Gives the code of the Failure thrown, or 0 when the action succeeds. An exception of another
// type is not caught here and fails the calling test.
int16_t failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& f) {
        return f.code;
    }
    return 0;
}

using Lines = std::vector<std::string>;

// A Unix socket bound to `name` in the current folder; -1 when it cannot be.
int boundSocket(const char* name) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

TEST(TextReader, LinesEndAtCrLfLfOrCr) {
    ScratchDirectory scratch;
    // The CR after "four" is followed by 'f', which the reader puts back, so "five" keeps its
    // first letter. The LF right after "two\n\r" belongs to that CR, so the pair makes one empty
    // line, not two. "last" has no line end and still counts.
    scratch.write("mixed", "one\r\ntwo\n\r\nfour\rfive\r\n\nlast");
    EXPECT_EQ(allLines("mixed"), (Lines{"one", "two", "", "four", "five", "", "last"}));
    scratch.write("empty", "");
    EXPECT_EQ(allLines("empty"), Lines{});
}

TEST(TextReader, ReadsItemsAsBasicInputDoes) {
    ScratchDirectory scratch;
    // In the first case the blank before the comma is trimmed from "abc". After a closing quote
    // the reader skips to the next comma, so " junk" vanishes and "next" is an item of its own. An
    // unclosed quote keeps its comma but stops at the CR, which leaves the following line intact.
    const struct {
        const char* content;
        Lines items;
    } cases[] = {
        {"  abc , def  \r\n", {"abc", "def"}},
        {"\"Smith, John\",12\r\n", {"Smith, John", "12"}},
        {"\"quoted\" junk,next\r\n", {"quoted", "next"}},
        {"\r\nsecond\r\n", {"", "second"}},  // an empty line is an empty item
        {"a,,b\n", {"a", "", "b"}},
        {"JOHN DOE\r\n10\r\n", {"JOHN DOE", "10"}},
        {"no line end", {"no line end"}},
        {"\"unclosed, quote\r\nnext", {"unclosed, quote", "next"}},
    };
    for (const auto& c : cases) {
        scratch.write("items", c.content);
        EXPECT_EQ(allItems("items"), c.items) << c.content;
    }
}

TEST(TextReader, LinesAndItemsMixAndTheEndIsSeen) {
    ScratchDirectory scratch;
    scratch.write("cfg", "C:\\BBS\\DOOR.SYS\r\nNet, 12\r\n");
    TextReader reader(files, "cfg");
    std::string text;
    ASSERT_TRUE(reader.readLine(text));
    EXPECT_EQ(text, "C:\\BBS\\DOOR.SYS");
    // The item ends at the comma and consumes it, so " 12" is still unread and atEnd is false
    // below.
    ASSERT_TRUE(reader.readItem(text));
    EXPECT_EQ(text, "Net");
    EXPECT_FALSE(reader.atEnd());
    // Reading "12" also takes the CR LF pair. If the LF were left behind, atEnd would be false and
    // one more, empty item would follow.
    ASSERT_TRUE(reader.readItem(text));
    EXPECT_EQ(text, "12");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.readLine(text));
    EXPECT_FALSE(reader.readItem(text));
}

TEST(TextReader, AHugeLineIsCutAndReadingGoesOn) {
    ScratchDirectory scratch;
    // Of the 100,000 characters, 32,767 are kept and the other 67,233 are read and dropped, so the
    // next read starts at "next" and not within the long line.
    scratch.write("huge", std::string(100'000, 'x') + "\r\nnext\r\n");
    const Lines lines = allLines("huge");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(32767, 'x'));
    EXPECT_EQ(lines[1], "next");
}

TEST(TextReader, FindsTheFileInAnyCaseAndAMissingOneIsFileNotFound) {
    ScratchDirectory scratch;
    scratch.write("door.sys", "COM1:\r\n");
    EXPECT_EQ(allLines("DOOR.SYS"), Lines{"COM1:"});
    // A directory can be opened for reading, so it is the check for a regular file that turns it
    // down.
    std::filesystem::create_directory("IN");
    for (const char* path : {"missing.sys", "IN", ""}) {
        EXPECT_EQ(failureOf([&] { TextReader reader(files, path); }), 53) << path;
        EXPECT_EQ(failureOf([&] { readLines(files, path, 5); }), 53) << path;
    }
}

// A FIFO (without a writer: an open for reading would wait for one), a
// device, a socket: each is refused at once, as a missing file is.
TEST(TextReader, AnythingButARegularFileIsFileNotFound) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const int listener = boundSocket("socket");
    ASSERT_GE(listener, 0);
    scratch.write("real.sys", "COM1:\r\n");
    std::filesystem::create_symlink("fifo", "link-to-fifo");
    std::filesystem::create_symlink("real.sys", "link.sys");
    for (const char* path : {"fifo", "socket", "/dev/zero", "/dev/null", "link-to-fifo"}) {
        EXPECT_EQ(failureOf([&] { TextReader reader(files, path); }), 53) << path;
        EXPECT_EQ(failureOf([&] { readLines(files, path, 5); }), 53) << path;
    }
    EXPECT_EQ(allLines("link.sys"), Lines{"COM1:"});
    close(listener);
}

// The sysop's tools read the session log whole: a FIFO, an endless device
// or a folder there is no file, and nothing waits or runs on for ever.
TEST(ReadWhole, OnlyARegularFileIsReadAndNothingWaits) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    std::filesystem::create_directory("folder");
    scratch.write("TOLVEX.LOG", "+ 20 Dec 10:00:00 [1] session\r\n");
    for (const char* path : {"fifo", "/dev/zero", "/dev/full", "/dev/null", "folder", "missing"}) {
        EXPECT_EQ(files.readWhole(path), std::nullopt) << path;
    }
    EXPECT_EQ(files.readWhole("TOLVEX.LOG"), "+ 20 Dec 10:00:00 [1] session\r\n");
}

TEST(ReadLines, StopsAtTheLimitOrTheEnd) {
    ScratchDirectory scratch;
    scratch.write("three", "1\r\n2\r\n3\r\n");
    EXPECT_EQ(readLines(files, "three", 2), (Lines{"1", "2"}));
    EXPECT_EQ(readLines(files, "three", 10), (Lines{"1", "2", "3"}));
    // The limit is tested before a line is read, so 0 gives no lines, though the file is still
    // opened and must exist.
    EXPECT_EQ(readLines(files, "three", 0), Lines{});
}

TEST(RewriteTextFile, ReplacesTheFileWithCrLfLinesKeepingItsModeAndLeavingNothingBeside) {
    ScratchDirectory scratch;
    scratch.write("DOOR.SYS", "old content that is longer than the new\r\n");
    // The scratch file that replaces this one is created with mode 0600, so 0640 survives only
    // because the old mode is copied before the rename.
    chmod("DOOR.SYS", 0640);
    rewriteTextFile(files, "door.sys", {"COM1:", "", "JOHN DOE"});
    EXPECT_EQ(scratch.read("DOOR.SYS"), "COM1:\r\n\r\nJOHN DOE\r\n");
    struct stat st {};
    ASSERT_EQ(stat("DOOR.SYS", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    rewriteTextFile(files, "NEW.SYS", {"x"});
    EXPECT_EQ(scratch.read("NEW.SYS"), "x\r\n");
    // The listing shows both that the scratch file was renamed away and that the lower-case name
    // did not create a second "door.sys".
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"DOOR.SYS", "NEW.SYS"}));
}

// Sysops link a node's drop file to the BBS's own: the BBS's file is
// rewritten, by a rename in its own folder, with its mode, and the link
// stays a link.
TEST(RewriteTextFile, ALinkIsWrittenBackToTheFileItNames) {
    ScratchDirectory scratch;
    scratch.write("bbs/NODE1/DOOR.SYS", "as the BBS wrote it\r\n");
    chmod("bbs/NODE1/DOOR.SYS", 0604);
    std::filesystem::create_directories("door");
    std::filesystem::create_symlink("../bbs/NODE1/DOOR.SYS", "door/DOOR.SYS");
    std::filesystem::create_symlink("DOOR.SYS", "door/SECOND.SYS");  // a link to a link
    // The name is matched to SECOND.SYS, then both links are followed to bbs/NODE1/DOOR.SYS.
    // Renaming over the unresolved path would put a regular file in the link's place and leave the
    // BBS's file unchanged.
    rewriteTextFile(files, "door/second.sys", {"COM1:", "written back"});
    EXPECT_TRUE(std::filesystem::is_symlink("door/DOOR.SYS"));
    EXPECT_TRUE(std::filesystem::is_symlink("door/SECOND.SYS"));
    EXPECT_EQ(scratch.read("bbs/NODE1/DOOR.SYS"), "COM1:\r\nwritten back\r\n");
    struct stat st {};
    ASSERT_EQ(stat("bbs/NODE1/DOOR.SYS", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    std::vector<std::string> names;
    for (const auto& folder : {"door", "bbs/NODE1"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"bbs/NODE1/DOOR.SYS", "door/DOOR.SYS", "door/SECOND.SYS"}));
}

TEST(RewriteTextFile, ANewFileInAMissingDirectoryIsAnAccessError) {
    ScratchDirectory scratch;
    // The scratch file goes beside the target, so the missing folder already stops its creation.
    EXPECT_EQ(failureOf([] { rewriteTextFile(files, "nodir/DOOR.SYS", {"x"}); }), 75);
}

// A write that fails part way (the file-size limit stands in for a full
// disk, and is reported as one) leaves the old file whole and no scratch
// file beside it.
TEST(RewriteTextFileDeathTest, AFailedWriteLeavesTheOldFileWhole) {
    ScratchDirectory scratch;
    const std::string old = "the old drop file\r\n";
    scratch.write("DOOR.SYS", old);
    const auto rewriteBeyondTheLimit = [&] {
        // Left at its default, SIGXFSZ would kill the process at the limit; ignored, it lets write
        // fail with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The text is 100 lines of 82 bytes, 8,200 in all, against a limit of 1,000. The failure
        // therefore comes after part of the text has reached the scratch file.
        const int16_t code = failureOf([] { rewriteTextFile(files, "DOOR.SYS", Lines(100, std::string(80, 'n'))); });
        const bool untouched = scratch.read("DOOR.SYS") == old &&
                               std::distance(std::filesystem::directory_iterator(scratch.path()),
                                             std::filesystem::directory_iterator()) == 1;
        // The exit status carries the result to the parent: 61 needs the right code, the old
        // content and a single file in the folder, while 1 means that something was damaged or
        // left over.
        _exit(untouched ? code : 1);
    };
    // The statement runs in a child process, so the lowered limit and the ignored signal do not
    // reach the other tests.
    EXPECT_EXIT(rewriteBeyondTheLimit(), ::testing::ExitedWithCode(61), "");
}

TEST(AppendLocked, CreatesTheFileAndAppendsAsGiven) {
    ScratchDirectory scratch;
    appendLocked("VANTRY.ERR", "first\r\n");
    appendLocked("vantry.err", "second\r\n");
    EXPECT_EQ(scratch.read("VANTRY.ERR"), "first\r\nsecond\r\n");
}

// A log that is a FIFO (without a reader: an open for writing would wait
// for one), a device, a socket or a link to one is refused at once, and
// the path is left as it was.
TEST(AppendLocked, AnythingButARegularFileIsRefusedWithoutWaiting) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const int listener = boundSocket("socket");
    ASSERT_GE(listener, 0);
    std::filesystem::create_symlink("fifo", "link-to-fifo");
    std::filesystem::create_directory("folder");
    for (const char* path : {"fifo", "socket", "/dev/null", "/dev/full", "/dev/zero", "link-to-fifo", "folder"}) {
        try {
            appendLocked(path, "a line\r\n");
            ADD_FAILURE() << path << " was written";
        } catch (const Failure& f) {
            EXPECT_EQ(f.code, error::pathFileAccessError) << path;
            EXPECT_EQ(f.reason, "not a regular file") << path;
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
    close(listener);
}

// A line that does not fit below the file size limit is a full disk and
// leaves the log as it was: the next line starts on a line of its own.
TEST(AppendLockedDeathTest, ALineBeyondTheSizeLimitLeavesNoTornLine) {
    ScratchDirectory scratch;
    const std::string before = std::string(990, 'o') + "\r\n";
    scratch.write("TOLVEX.LOG", before);
    const auto appendBeyondTheLimit = [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int16_t code = failureOf([] { appendLocked("TOLVEX.LOG", std::string(40, 'x') + "\r\n"); });
        _exit(scratch.read("TOLVEX.LOG") == before ? code : 1);
    };
    EXPECT_EXIT(appendBeyondTheLimit(), ::testing::ExitedWithCode(error::diskFull), "");
}

TEST(AppendLocked, TwoProcessesAppendingAtOnceLeaveOnlyWholeLines) {
    ScratchDirectory scratch;
    constexpr int linesEach = 400;
    const std::string lineOf[2] = {std::string(3000, 'a') + "\r\n", std::string(3000, 'b') + "\r\n"};
    // Processes, not threads: POSIX record locks belong to a process and would not keep two of its
    // threads apart.
    EXPECT_TRUE(testing::runAtOnce(2, [&](int i) {
        for (int n = 0; n < linesEach; ++n) appendLocked("SHARED.LOG", lineOf[i]);
    }));

    std::istringstream log(scratch.read("SHARED.LOG"));
    int counts[2] = {0, 0};
    int broken = 0;
    for (std::string line; std::getline(log, line);) {
        // getline removes the LF but leaves the CR, so the LF is put back before comparing with
        // the text as appended.
        line += '\n';
        if (line == lineOf[0]) {
            ++counts[0];
        } else if (line == lineOf[1]) {
            ++counts[1];
        } else {
            ++broken;
        }
    }
    // A line mixing both letters, or of the wrong length, matches neither pattern and counts as
    // broken. The two counts then show that no append was lost or overwritten.
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(counts[0], linesEach);
    EXPECT_EQ(counts[1], linesEach);
}

}  // namespace
}  // namespace platform
