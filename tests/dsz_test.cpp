// The dsz front end against the real lrzsz on the far side of a connection.
#include <gtest/gtest.h>

#include <thread>

#include "tests/door_harness.h"
#include "tolvex/transfer_log.h"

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
    // may act on the peer before both are waited for.
    Statuses run(const std::vector<std::string>& dszWords, const std::vector<std::string>& peerArgv,
                 const std::function<void(Process& peerProgram)>& whileRunning = {}) {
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
        if (whileRunning) whileRunning(program);
        return {dsz.wait(), program.wait()};
    }

    std::vector<tolvex::TransferLogEntry> logEntries() const {
        return tolvex::readTransferLog(log.string()).value_or(std::vector<tolvex::TransferLogEntry>{});
    }
    // Everything under the root outside the receiving folder and the peer's.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            const fs::path relative = fs::relative(entry.path(), root.path());
            const std::string top = relative.begin()->string();
            if (top != "IN" && top != "peer" && top != "dsz-stderr.txt" && top != "peer-stderr.txt" &&
                top != "DSZLOG.TXT") {
                stray.push_back(relative.string());
            }
        }
        return stray;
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
    const Statuses status = run({"rz", "IN"}, {"sz", "-q", "small.txt", "huge.bin"}, [&](Process& sender) {
        // Once the big file is on its way, the sender dies.
        for (bool started = false; !started && sender.running();) {
            for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
                started = started || (entry.path().filename() == "huge.bin" &&
                                      entry.path().parent_path() != peer && fs::file_size(entry.path()) > 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sender.stop();
    });
    EXPECT_NE(status.dsz, 0);
    EXPECT_EQ(folderContents(in), (Files{{"small.txt", "whole"}}));
    EXPECT_TRUE(strayFiles().empty());
    // The whole file is logged as stored; the cut-off one as lost with the
    // line (the sender went away), with the name it would have had.
    std::map<std::string, char> letters;
    for (const auto& e : logEntries()) letters[fs::path(e.path).filename().string()] = e.status;
    EXPECT_EQ(letters, (std::map<std::string, char>{{"small.txt", 'Z'}, {"huge.bin", 'L'}}));
    EXPECT_FALSE(fs::exists(in / "huge.bin"));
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
