// A call that drops in the middle of the caller's big file, and the next
// call of that node, through the real program, the real dsz and the real
// lrzsz on the caller's side: the piece is kept, the next call resumes it,
// and the session log tells both. And IN on a small file system of its own
// with a floor: the big file is refused, and the session goes on to send.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

class DroppedCall : public ::testing::Test {
protected:
    DroppedCall() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", outbound);
        writeFile(callerOut / "big.zip", big);
        writeFile(callerOut / "small.pkt", small);
        fs::create_directories(callerIn);
    }

    // One call: the caller sends `files`; with `hangUpAfter`, the line drops
    // after that many of its bytes. The session's log lines, as events.
    std::optional<int> call(const std::vector<std::string>& files, size_t hangUpAfter = 0,
                            std::map<std::string, std::optional<std::string>> environment = {}) {
        CallerSession session;
        session.onTransfer = [&](Transfer transfer) {
            if (transfer == Transfer::doorSends) return lrzszPeer({"rz", "-q", "-b", "-u"}, callerIn);
            std::vector<std::string> argv = {"sz", "-q", "-b"};
            argv.insert(argv.end(), files.begin(), files.end());
            TransferPeer peer = lrzszPeer(argv, callerOut);
            peer.hangUpAfter = hangUpAfter;
            return peer;
        };
        environment["DRIVE_C"] = node.path().string();
        session.startDoor(node.path(), {"door.cfg"}, environment);
        return session.serveUntilDoorEnds();
    }

    // The session log's events of every call so far.
    std::vector<std::string> logEvents() const {
        std::vector<std::string> events;
        std::istringstream lines(readFile(node.path() / "TOLVEX.LOG"));
        const std::regex lead(R"(^([-+?!]) \d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d \[\d+\] (.*)\r$)");
        for (std::string line; std::getline(lines, line);) {
            std::smatch parts;
            if (std::regex_match(line, parts, lead)) events.push_back(parts[1].str() + " " + parts[2].str());
        }
        return events;
    }
    std::vector<std::string> eventsStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& event : logEvents()) {
            if (event.starts_with(start)) found.push_back(event);
        }
        return found;
    }

    ScratchDirectory node;
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    fs::path in = node.path() / "IN";
    const std::string big = randomBytes(2 * 1024 * 1024, 41);
    const std::string small = randomBytes(20'000, 42);
    const std::string outbound = randomBytes(10'000, 43);
};

TEST_F(DroppedCall, TheNextCallResumesThePieceAndTheLogTellsBoth) {
    const std::optional<int> dropped = call({"big.zip"}, big.size() * 6 / 10);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(fs::exists(in / "big.zip"));
    const std::vector<std::string> failed = eventsStartingWith("? rcvd failed: ");
    ASSERT_EQ(failed.size(), 1u) << readFile(node.path() / "TOLVEX.LOG");
    EXPECT_NE(failed[0].find("/big.zip ("), std::string::npos) << failed[0];
    EXPECT_NE(failed[0].find(", lost carrier, node 10)"), std::string::npos) << failed[0];
    const std::vector<std::string> kept = eventsStartingWith("- piece kept: big.zip (");
    ASSERT_EQ(kept.size(), 1u) << readFile(node.path() / "TOLVEX.LOG");
    EXPECT_NE(kept[0].find(" of 2097152 bytes, node 10)"), std::string::npos) << kept[0];

    const std::optional<int> next = call({"big.zip", "small.pkt"});
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 62);
    EXPECT_EQ(readFile(in / "big.zip"), big);
    EXPECT_EQ(readFile(in / "small.pkt"), small);
    EXPECT_EQ(eventsStartingWith("- piece resumed: ").size(), 1u) << readFile(node.path() / "TOLVEX.LOG");
    const std::vector<std::string> done = eventsStartingWith("+ done (");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[1].find("S/R: 2/2 ("), std::string::npos)  // the mail and the node list
        << readFile(node.path() / "TOLVEX.LOG") << readFile(node.path() / "caller-in-lrzsz-stderr.txt");
    // The send phase ran: the caller holds the node's mail.
    EXPECT_EQ(readFile(callerIn / "714b010A.MO0"), outbound);
}

TEST_F(DroppedCall, ABigFileThatWouldTakeInBelowTheFloorIsRefusedAndTheSessionSends) {
    fs::create_directories(in);
    if (mount("tmpfs", in.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{in};
    const std::optional<int> exitCode = call({"small.pkt", "big.zip"}, 0, {{"TOLVEX_MINFREE", "512"}});
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(mailIn(in), (std::map<std::string, std::string>{{"small.pkt", small}}));
    const std::vector<std::string> refused = eventsStartingWith("? refused: big.zip (2097152 bytes, ");
    ASSERT_EQ(refused.size(), 1u) << readFile(node.path() / "TOLVEX.LOG");
    EXPECT_NE(refused[0].find(" KB free, floor 512 KB, node 10)"), std::string::npos) << refused[0];
    EXPECT_EQ(readFile(callerIn / "714b010A.MO0"), outbound);
    EXPECT_EQ(readFile(callerOut / "big.zip"), big);  // the caller keeps it
}

}  // namespace
}  // namespace e2e
