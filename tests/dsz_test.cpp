// The dsz front end against the real lrzsz on the far side of a connection.
#include <gtest/gtest.h>

#include <poll.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/door_harness_for_tests.h"
#include "tests/folder_elsewhere_for_tests.h"
#include "dsz_common/transfer_log.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

struct Statuses {
    int dsz;
    int peer;
};

class Dsz : public ::testing::Test {
protected:
    Dsz() {
        fs::create_directories(in);
        fs::create_directories(peer);
    }

    // dsz and the peer's lrzsz on the two ends of one connection. `whileRunning`
    // may act on the peer and on dsz before both are waited for.
    Statuses run(const std::vector<std::string>& dszWords, const std::vector<std::string>& peerArgv,
                 const std::function<void(Process& peerProgram, Process& driver)>& whileRunning = {}) {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        Launch driver;
        driver.argv = {DSZ_BINARY};
        driver.argv.insert(driver.argv.end(), dszWords.begin(), dszWords.end());
        driver.folder = root.path();
        driver.input = driver.output = pair[0];
        driver.errorLog = root.path() / "dsz-stderr.txt";
        driver.environment = {{"DSZLOG", log.string()}};
        Launch far;
        far.argv = peerArgv;
        far.folder = peer;
        far.input = far.output = pair[1];
        far.errorLog = root.path() / "peer-stderr.txt";
        Process dsz(driver);
        Process program(far);
        close(pair[0]);
        close(pair[1]);
        if (whileRunning) whileRunning(program, dsz);
        return {dsz.wait(), program.wait()};
    }

    // dsz and the peer's lrzsz on a serial line: each on its own
    // pseudo-terminal, as two machines joined by a cable, with the bytes
    // relayed between the two masters. With `peerLosesItsLastWord` every byte
    // the peer sends after dsz's end of the batch is lost, as when the
    // peer's sz flushes its line before its closing "OO" has left.
    struct SerialEnd {
        int dsz = -1;
        int peer = -1;
        double dszAfterPeer = 0;  // seconds from the peer's end to dsz's
        double peerAfterDsz = 0;  // and the other way round
    };
    SerialEnd runOnSerialLine(const std::vector<std::string>& dszWords, const std::vector<std::string>& peerArgv,
                              bool peerLosesItsLastWord = false) {
        using Clock = std::chrono::steady_clock;
        Pty ours, theirs;
        Launch driver;
        driver.argv = {DSZ_BINARY};
        driver.argv.insert(driver.argv.end(), dszWords.begin(), dszWords.end());
        driver.folder = root.path();
        driver.input = driver.output = ours.slave();
        driver.errorLog = root.path() / "dsz-stderr.txt";
        driver.environment = {{"DSZLOG", log.string()}};
        Launch far;
        far.argv = peerArgv;
        far.folder = peer;
        far.input = far.output = theirs.slave();
        far.errorLog = root.path() / "peer-stderr.txt";
        Process dsz(driver);
        Process program(far);
        Outgoing toPeer{theirs.master(), {}}, toDsz{ours.master(), {}};
        std::string fromDsz;
        bool batchEnded = false;
        std::optional<Clock::time_point> dszEnd, peerEnd;
        const Clock::time_point guard = Clock::now() + std::chrono::seconds(120);
        while ((!dszEnd || !peerEnd) && Clock::now() < guard) {
            pollfd lines[2] = {{ours.master(), POLLIN, 0}, {theirs.master(), POLLIN, 0}};
            poll(lines, 2, 20);
            const std::string down = readAvailable(ours.master());
            fromDsz += down;
            toPeer.pending += down;
            batchEnded = batchEnded || fromDsz.find("**\x18" "B08") != std::string::npos;
            const std::string up = readAvailable(theirs.master());
            if (!(peerLosesItsLastWord && batchEnded)) toDsz.pending += up;
            toPeer.flush();
            toDsz.flush();
            if (!dszEnd && !dsz.running()) dszEnd = Clock::now();
            if (!peerEnd && !program.running()) peerEnd = Clock::now();
        }
        SerialEnd end{dsz.wait(), program.wait()};
        if (dszEnd && peerEnd) {
            end.dszAfterPeer = std::chrono::duration<double>(*dszEnd - *peerEnd).count();
            end.peerAfterDsz = -end.dszAfterPeer;
        }
        return end;
    }

    std::vector<tolvex::TransferLogEntry> logEntries() const {
        return tolvex::readTransferLog(log.string()).value_or(std::vector<tolvex::TransferLogEntry>{});
    }
    // Everything under the root outside the receiving folder and the peer's.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            const fs::path relative = entry.path().lexically_relative(root.path());
            const std::string top = relative.begin()->string();
            if (top != "IN" && top != "peer" && top != "dsz-stderr.txt" && top != "peer-stderr.txt" &&
                top != "DSZLOG.TXT") {
                stray.push_back(relative.string());
            }
        }
        return stray;
    }

    // Until a file of that name has bytes somewhere outside the peer's
    // folder (or the sender has ended).
    void awaitArrivalOf(const std::string& name, Process& sender) const {
        for (bool started = false; !started && sender.running();) {
            for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
                started = started || (entry.path().filename() == name && entry.path().parent_path() != peer &&
                                      fs::file_size(entry.path()) > 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ScratchDirectory root;
    fs::path in = root.path() / "IN";
    fs::path peer = root.path() / "peer";
    fs::path log = root.path() / "DSZLOG.TXT";
};

TEST_F(Dsz, ReceivedFilesNeverReplaceOnesAlreadyThere) {
    writeFile(in / "report.txt", "the one already here");
    writeFile(peer / "report.txt", "a newcomer of the same name");
    writeFile(peer / "UPPER.PKT", randomBytes(50'000, 7));
    const Statuses status = run({"port", "1", "rz", "IN"}, {"sz", "-q", "report.txt", "UPPER.PKT"});
    EXPECT_EQ(status.dsz, 0);
    EXPECT_EQ(folderContents(in), (Files{{"report.txt", "the one already here"},
                                         {"report.txt.0", "a newcomer of the same name"},
                                         {"UPPER.PKT", readFile(peer / "UPPER.PKT")}}));
    EXPECT_TRUE(strayFiles().empty());  // the staging folder is gone too

    // The log names where each file was stored, and the sender's name only
    // where that differs.
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 2u);
    std::map<std::string, std::pair<std::string, int64_t>> logged;
    for (const auto& e : entries) {
        EXPECT_EQ(e.status, 'Z') << e.path;
        EXPECT_TRUE(fs::exists(e.path)) << e.path;
        logged[fs::path(e.path).filename().string()] = {e.sentName, e.bytes};
    }
    using Logged = std::map<std::string, std::pair<std::string, int64_t>>;
    EXPECT_EQ(logged, (Logged{{"report.txt.0", {"report.txt", 27}}, {"UPPER.PKT", {"", 50'000}}}));
}

TEST_F(Dsz, NoReceivedNameMayLeaveTheFolder) {
    writeFile(peer / "sub" / "keep.txt", "fine");
    writeFile(peer / "escape.txt", "out of bounds");
    const Statuses status = run({"rz", "IN"}, {"sh", "-c", "cd sub && exec sz -q -f ../escape.txt keep.txt"});
    EXPECT_NE(status.dsz, 0);  // the batch did not go across whole
    EXPECT_TRUE(strayFiles().empty()) << strayFiles().front();
    EXPECT_FALSE(fs::exists(in / "escape.txt"));
}

TEST_F(Dsz, AFileCutOffByTheSenderNeverReachesTheFolder) {
    writeFile(peer / "small.txt", "whole");
    writeFile(peer / "huge.bin", std::string(200'000'000, 'x'));
    const Statuses status = run({"rz", "IN"}, {"sz", "-q", "small.txt", "huge.bin"}, [&](Process& sender, Process&) {
        // Once the big file is on its way, the sender dies.
        awaitArrivalOf("huge.bin", sender);
        sender.stop();
    });
    EXPECT_NE(status.dsz, 0);
    EXPECT_EQ(folderContents(in), (Files{{"small.txt", "whole"}}));
    EXPECT_TRUE(strayFiles().empty());
    // The whole file is logged as stored. The cut-off one is logged as lost
    // with the line where it was left behind; rz may also remove it itself,
    // and then only the exit status tells of it. Never is it logged whole.
    std::map<std::string, char> letters;
    for (const auto& e : logEntries()) letters[fs::path(e.path).filename().string()] = e.status;
    EXPECT_EQ(letters.at("small.txt"), 'Z') << readFile(log);
    EXPECT_TRUE(!letters.contains("huge.bin") || letters.at("huge.bin") == 'L') << readFile(log);
    EXPECT_LE(letters.size(), 2u) << readFile(log);
    EXPECT_FALSE(fs::exists(in / "huge.bin"));
}

// The real folder of IN on a tmpfs, IN itself a link to it: what the
// sender was told is received must be there.
TEST_F(Dsz, ReceivesIntoAFolderOnAnotherFileSystem) {
    const FolderElsewhere elsewhere("in");
    if (!elsewhere.made()) GTEST_SKIP() << "no /dev/shm";
    if (!elsewhere.isAnotherFileSystemThan(root.path())) GTEST_SKIP() << "/dev/shm is no other file system here";
    fs::remove(in);
    fs::create_directory_symlink(elsewhere.path(), in);
    writeFile(peer / "mail.pkt", randomBytes(120'000, 5));
    writeFile(peer / "tick.tic", "tick");
    const Statuses status = run({"port", "1", "rz", "IN"}, {"sz", "-q", "mail.pkt", "tick.tic"});
    EXPECT_EQ(status.dsz, 0);
    EXPECT_EQ(status.peer, 0);
    EXPECT_EQ(folderContents(elsewhere.path()),
              (Files{{"mail.pkt", readFile(peer / "mail.pkt")}, {"tick.tic", "tick"}}));
    EXPECT_TRUE(fs::is_symlink(in));
    EXPECT_TRUE(strayFiles().empty()) << strayFiles().front();
}

// dsz and its rz are killed half-way through a batch. The file that had
// arrived whole is in the folder already; the next receive into the same
// folder drops the one cut off (no node is known to keep it for); nothing
// that is not dsz's own is touched.
TEST_F(Dsz, TheNextReceiveSweepsWhatAKilledOneLeft) {
    writeFile(peer / "small.txt", "whole");
    writeFile(peer / "huge.bin", std::string(200'000'000, 'x'));
    writeFile(in / ".dsz-rz-mine", "the sysop's own file");
    writeFile(in / ".hidden" / "kept.txt", "the sysop's own folder");
    run({"rz", "IN"}, {"sz", "-q", "small.txt", "huge.bin"}, [&](Process& sender, Process& driver) {
        awaitArrivalOf("huge.bin", sender);
        driver.stop();
        sender.stop();
    });
    // The killed dsz's rz ends once its input is gone; until then it holds
    // the staging folder's lock file.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(in)) {
        if (entry.is_directory() && entry.path().filename().string().rfind(".dsz-rz-", 0) == 0) left.push_back(entry);
    }
    ASSERT_EQ(left.size(), 1u);
    const int held = open((left[0].string() + ".lock").c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLKW, &whole), 0);
    close(held);
    EXPECT_EQ(readFile(in / "small.txt"), "whole");

    writeFile(peer / "next.txt", "the next caller's");
    const Statuses next = run({"rz", "IN"}, {"sz", "-q", "next.txt"});
    EXPECT_EQ(next.dsz, 0);
    EXPECT_EQ(folderContents(in), (Files{{"small.txt", "whole"},
                                         {"next.txt", "the next caller's"},
                                         {".dsz-rz-mine", "the sysop's own file"},
                                         {".hidden", "<folder>"}}));
    EXPECT_EQ(readFile(in / ".hidden" / "kept.txt"), "the sysop's own folder");
}

TEST_F(Dsz, SendExpandsDosWildcardsAndLogsEachFile) {
    const fs::path out = root.path() / "OUT";
    writeFile(out / "714b010A.MO0", randomBytes(40'000, 1));
    writeFile(out / "714B010a.tu1", "tick");
    writeFile(out / "714b010B.MO0", "another node's");
    writeFile(out / "Tvnodes.714", "node list");
    const std::string dir = out.string() + "/";
    const Statuses status =
        run({"port", "1", "sz", dir + "714b010a.*", dir + "TVNODES.714", dir + "nothing.*"}, {"rz", "-q", "-u"});
    EXPECT_EQ(status.dsz, 0);
    EXPECT_EQ(folderContents(peer), (Files{{"714b010A.MO0", readFile(out / "714b010A.MO0")},
                                           {"714B010a.tu1", "tick"},
                                           {"Tvnodes.714", "node list"}}));
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 3u);
    std::map<std::string, int64_t> logged;
    for (const auto& e : entries) {
        EXPECT_EQ(e.status, 'Z') << e.path;
        logged[fs::path(e.path).filename().string()] = e.bytes;
        EXPECT_TRUE(fs::equivalent(e.path, out / fs::path(e.path).filename()));
    }
    EXPECT_EQ(logged, (std::map<std::string, int64_t>{{"714b010A.MO0", 40'000}, {"714B010a.tu1", 4}, {"Tvnodes.714", 9}}));
    // The originals are the door's to delete; no link folder is left.
    EXPECT_EQ(folderContents(out).size(), 4u);
}

// A send that was killed left its links: the next send from that folder
// takes them away, and nothing else.
TEST_F(Dsz, TheNextSendSweepsTheLinksAKilledOneLeft) {
    const fs::path out = root.path() / "OUT";
    writeFile(out / "714b010A.MO0", "mail");
    fs::create_directories(out / ".dsz-sz-Xy12Za");
    fs::create_hard_link(out / "714b010A.MO0", out / ".dsz-sz-Xy12Za" / "714b010A.MO0");
    writeFile(out / ".dsz-sz-notes", "the sysop's");
    const Statuses status = run({"sz", (out / "714b010A.MO0").string()}, {"rz", "-q"});
    EXPECT_EQ(status.dsz, 0);
    EXPECT_EQ(folderContents(out), (Files{{"714b010A.MO0", "mail"}, {".dsz-sz-notes", "the sysop's"}}));
}

// The outbound file is a link to a file on a tmpfs, which no hard link in
// OUT can reach: dsz sends a private copy that the receiver cannot tell from
// the original, and leaves nothing behind.
TEST_F(Dsz, AFileThatCannotBeLinkedIsSentFromACopy) {
    const FolderElsewhere elsewhere("out");
    if (!elsewhere.made()) GTEST_SKIP() << "no /dev/shm";
    const fs::path out = root.path() / "OUT";
    const fs::path original = elsewhere.path() / "mail.bin";
    writeFile(original, randomBytes(80'000, 3));
    const fs::file_time_type written = fs::last_write_time(original) - std::chrono::hours(24 * 400);
    fs::last_write_time(original, written);
    fs::create_directories(out);
    fs::create_symlink(original, out / "714b010A.MO0");
    const Statuses status = run({"sz", (out / "714b010a.*").string()}, {"rz", "-q"});
    EXPECT_EQ(status.dsz, 0);
    EXPECT_EQ(folderContents(peer), (Files{{"714b010A.MO0", readFile(original)}}));
    const auto skew = fs::last_write_time(peer / "714b010A.MO0") - written;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(skew).count(), 0);
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, 'Z');
    EXPECT_EQ(entries[0].bytes, 80'000);
    EXPECT_EQ(folderContents(out).size(), 1u);
    EXPECT_EQ(folderContents(elsewhere.path()).size(), 1u);
}

TEST_F(Dsz, OnlyAWholeBatchEndsWithZero) {
    const fs::path out = root.path() / "OUT";
    writeFile(out / "714b010A.MO0", "mail");
    writeFile(out / "Tvnodes.714", "node list");
    writeFile(peer / "Tvnodes.714", "the receiver keeps its own copy");  // so it skips ours
    const Statuses status = run({"sz", (out / "714b010A.MO0").string(), (out / "Tvnodes.714").string()},
                                {"rz", "-q", "-u"});
    EXPECT_EQ(status.peer, 0);
    EXPECT_EQ(status.dsz, 1);
    std::map<std::string, char> letters;
    for (const auto& e : logEntries()) letters[fs::path(e.path).filename().string()] = e.status;
    EXPECT_EQ(letters, (std::map<std::string, char>{{"714b010A.MO0", 'Z'}, {"Tvnodes.714", 's'}}));

    // Nothing that matches is no batch at all.
    fs::remove(log);
    EXPECT_EQ(run({"sz", (out / "nothing.*").string()}, {"true"}).dsz, 1);
    ASSERT_TRUE(tolvex::readTransferLog(log.string()));
    EXPECT_TRUE(logEntries().empty());
}

// lrzsz's programs wait 10 seconds at a time for the other side's last word
// at the end of a batch. A healthy end takes milliseconds; 5 seconds lies far
// from both, so a loaded machine cannot make the check fail, and any time-out
// waited out does.
constexpr double stall = 5.0;

TEST_F(Dsz, AReceiveEndsWithTheSendersBatchOnASerialLine) {
    Files sent;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "mail" + std::to_string(i) + ".pkt";
        writeFile(peer / name, randomBytes(30'000 + size_t(i), unsigned(40 + i)));
        sent[name] = readFile(peer / name);
    }
    const SerialEnd end =
        runOnSerialLine({"port", "1", "rz", "IN"}, {"sz", "-q", "mail0.pkt", "mail1.pkt", "mail2.pkt"}, true);
    EXPECT_EQ(end.peer, 0);
    EXPECT_EQ(end.dsz, 0);
    EXPECT_LT(end.dszAfterPeer, stall) << "dsz waited out a time-out after the batch";
    EXPECT_EQ(folderContents(in), sent);
    EXPECT_TRUE(strayFiles().empty());
}

// dsz's sz on a pseudo-terminal: the end of its batch reaches the receiver
// every time, so the receiver ends with it. The fault this guards against
// lost the last bytes on about every other batch, hence several rounds.
TEST_F(Dsz, ASentBatchEndsForTheReceiverOnASerialLine) {
    const fs::path out = root.path() / "OUT";
    for (int i = 0; i < 3; ++i) writeFile(out / ("714b010A.MO" + std::to_string(i)), randomBytes(20'000, unsigned(50 + i)));
    const std::string pattern = (out / "714b010A.*").string();
    for (int round = 0; round < 4; ++round) {
        fs::remove_all(peer);
        fs::create_directories(peer);
        const SerialEnd end = runOnSerialLine({"port", "1", "sz", pattern}, {"rz", "-q"});
        EXPECT_EQ(end.dsz, 0) << "round " << round;
        EXPECT_EQ(end.peer, 0) << "round " << round;
        EXPECT_LT(end.peerAfterDsz, stall) << "the receiver waited out a time-out, round " << round;
        EXPECT_EQ(folderContents(peer).size(), 3u) << "round " << round;
    }
    EXPECT_EQ(folderContents(out).size(), 3u);
}

TEST_F(Dsz, CommandLinesItCannotServeAreRefusedBeforeAnyTransfer) {
    const std::vector<std::vector<std::string>> refused = {
        {}, {"port"}, {"port", "x", "rz", "IN"}, {"port", "0", "rz", "IN"}, {"port", "1"}, {"rz"},
        {"rz", "IN", "extra"}, {"rz", "no-such-folder"}, {"sz"}, {"frobnicate", "IN"}};
    for (const auto& words : refused) {
        std::string line;
        for (const auto& w : words) line += w + " ";
        EXPECT_EQ(run(words, {"true"}).dsz, 2) << line;
    }
    EXPECT_TRUE(fs::is_empty(in));
}

}  // namespace
}  // namespace e2e
