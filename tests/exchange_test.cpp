// The whole exchange with the real program, the real dsz and the real lrzsz
// on the calling BBS's side: the caller sends its files when told to, then
// receives the files waiting for its node together with the node list.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/folder_elsewhere_for_tests.h"
#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

class Exchange : public ::testing::Test {
protected:
    Exchange() {
        prepareNode(node.path(), "Someone Else,3\r\nmarta klein,10\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", outboundMail);
        writeFile(node.path() / "OUT" / "714b010A.TU1", outboundTick);
        writeFile(node.path() / "OUT" / "714b010B.MO0", "for node 11");
        writeFile(callerOut / "caller1.pkt", callerPacket);
        writeFile(callerOut / "CALLER2.ZIP", callerArchive);
        fs::create_directories(callerIn);
    }

    // The caller answers each transfer with lrzsz: sz for its own files,
    // rz for what the door sends.
    void callerUsesLrzsz(size_t abortReceiveAfter = 0) {
        session.onTransfer = [this, abortReceiveAfter, gaveUp = false](Transfer transfer) mutable {
            if (transfer == Transfer::doorReceives) {
                return lrzszPeer({"sz", "-q", "-b", "caller1.pkt", "CALLER2.ZIP"}, callerOut);
            }
            // A caller that gave up takes nothing more the driver may retry.
            if (gaveUp) return TransferPeer{};
            gaveUp = abortReceiveAfter > 0;
            return lrzszPeer({"rz", "-q", "-b", "-u"}, callerIn, abortReceiveAfter);
        };
    }

    std::optional<int> runDoor() {
        session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}});
        return session.serveUntilDoorEnds();
    }

    std::string stderrOfTheDoor() const { return readFile(node.path() / "door-stderr.txt"); }

    // The session log's events, without the level, time and process id that
    // lead each line (checked here once for every line).
    std::vector<std::string> logEvents() const {
        std::vector<std::string> events;
        std::istringstream lines(readFile(node.path() / "TOLVEX.LOG"));
        const std::regex lead(R"(^([-+?!]) \d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d \[(\d+)\] (.*)\r$)");
        for (std::string line; std::getline(lines, line);) {
            std::smatch parts;
            EXPECT_TRUE(std::regex_match(line, parts, lead)) << line;
            if (parts.size() == 4) events.push_back(parts[1].str() + " " + parts[3].str());
        }
        return events;
    }
    bool logged(const std::string& eventStart) const {
        for (const std::string& event : logEvents()) {
            if (event.starts_with(eventStart)) return true;
        }
        return false;
    }
    std::string logText() const { return readFile(node.path() / "TOLVEX.LOG"); }

    ScratchDirectory node;
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    const std::string outboundMail = randomBytes(2'000'000, 1);
    const std::string outboundTick = randomBytes(30'000, 2);
    const std::string callerPacket = randomBytes(70'000, 3);
    const std::string callerArchive = randomBytes(1'000, 4);
    CallerSession session;
};

TEST_F(Exchange, FilesGoBothWaysAndOnlyTheSentOutboundFilesAreDeleted) {
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62) << stderrOfTheDoor();
    EXPECT_EQ(session.transfersSeen(), 2);

    using Files = std::map<std::string, std::string>;
    EXPECT_EQ(mailIn(node.path() / "IN"), (Files{{"caller1.pkt", callerPacket}, {"CALLER2.ZIP", callerArchive}}));
    const std::string nodeList = readFile(node.path() / "OUT" / "Tvnodes.714");
    EXPECT_EQ(folderContents(callerIn),
              (Files{{"714b010A.MO0", outboundMail}, {"714b010A.TU1", outboundTick}, {"Tvnodes.714", nodeList}}));
    EXPECT_EQ(folderContents(node.path() / "OUT"), (Files{{"714b010B.MO0", "for node 11"}, {"Tvnodes.714", nodeList}}));

    // Everything the door sent on the line. Neither the caller's final
    // screen nor its terminal transcript is a witness: the caller's rz may
    // still be finishing when the door's goodbye arrives, and the tail of the
    // exchange may land on the terminal and reset it.
    const std::string shown = session.lineTranscript();
    EXPECT_NE(shown.find("Done! loging you out."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Minutes Used:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Thanks for calling, Marta!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Send Now!!!!"), std::string::npos);
    EXPECT_NE(shown.find("ATH1\r\n"), std::string::npos);
    const std::string dropFile = readFile(node.path() / "NODE1" / "DOOR.SYS");
    EXPECT_NE(dropFile.find("\r\n03-12-94\r\n"), std::string::npos);
    // No scratch file of the door's and no staging folder is left behind.
    EXPECT_FALSE(fs::exists(node.path() / "temp"));
    for (const auto& entry : fs::directory_iterator(node.path())) {
        EXPECT_EQ(entry.path().filename().string().find("-dsz-"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));

    // The session log tells the same story.
    const std::string in = fs::canonical(node.path() / "IN").string();
    const std::string out = fs::canonical(node.path() / "OUT").string();
    // The driver's own messages go there too, apart from the door's events.
    std::vector<std::string> events;
    for (const std::string& event : logEvents()) {
        if (!event.starts_with("- driver: ")) events.push_back(event);
    }
    EXPECT_TRUE(logged("- driver: ")) << logText();
    ASSERT_EQ(events.size(), 11u) << logText();
    EXPECT_TRUE(events[0].starts_with("+ session: \"Marta Klein\", node 10, DOOR.SYS ")) << events[0];
    EXPECT_NE(events[0].find(", line COM1 (" + session.line().slavePath() + ") at 38400 bps, no telnet"), std::string::npos)
        << events[0];
    EXPECT_TRUE(logged("+ rcvd: " + in + "/caller1.pkt (70000, ")) << logText();
    EXPECT_TRUE(logged("+ rcvd: " + in + "/CALLER2.ZIP (1000, ")) << logText();
    EXPECT_TRUE(logged("+ sent: " + out + "/714b010A.MO0 (2000000, ")) << logText();
    EXPECT_TRUE(logged("+ sent: " + out + "/714b010A.TU1 (30000, ")) << logText();
    EXPECT_TRUE(logged("+ sent: " + out + "/Tvnodes.714 (")) << logText();
    // Each of the node's files is queued before the send and deleted after it.
    EXPECT_TRUE(logged("+ queued: " + out + "/714b010A.MO0 (2000000 bytes, node 10)")) << logText();
    EXPECT_TRUE(logged("+ queued: " + out + "/714b010A.TU1 (30000 bytes, node 10)")) << logText();
    EXPECT_TRUE(logged("+ deleted: " + out + "/714b010A.MO0 (sent, node 10)")) << logText();
    EXPECT_TRUE(logged("+ deleted: " + out + "/714b010A.TU1 (sent, node 10)")) << logText();
    EXPECT_FALSE(logged("? nothing sent")) << logText();
    EXPECT_TRUE(events.back().starts_with("+ done (node 10, end G, ")) << events.back();
    const size_t nodeListBytes = nodeList.size();
    EXPECT_TRUE(events.back().ends_with(" min, S/R: 3/2 (" + std::to_string(2'030'000 + nodeListBytes) +
                                        "/71000 bytes))"))
        << events.back();
}

// IN is a link to a folder on a tmpfs, another file system than the node's:
// the files the caller was told are received are there.
TEST_F(Exchange, ReceivedFilesReachAnInOnAnotherFileSystem) {
    const FolderElsewhere elsewhere("in");
    if (!elsewhere.made()) GTEST_SKIP() << "no /dev/shm";
    if (!elsewhere.isAnotherFileSystemThan(node.path())) GTEST_SKIP() << "/dev/shm is no other file system here";
    fs::create_directory_symlink(elsewhere.path(), node.path() / "IN");
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62) << stderrOfTheDoor();
    using Files = std::map<std::string, std::string>;
    EXPECT_EQ(mailIn(elsewhere.path()), (Files{{"caller1.pkt", callerPacket}, {"CALLER2.ZIP", callerArchive}}));
    EXPECT_TRUE(fs::is_symlink(node.path() / "IN"));
}

TEST_F(Exchange, ACallerThatAbortsItsReceiveHalfWayKeepsEveryOutboundFileWaiting) {
    callerUsesLrzsz(300'000);
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(session.transfersSeen(), 2);
    for (const char* name : {"714b010A.MO0", "714b010A.TU1", "714b010B.MO0", "Tvnodes.714"}) {
        EXPECT_TRUE(fs::exists(node.path() / "OUT" / name)) << name;
    }
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.MO0"), outboundMail);
    // It did stop half-way: the caller holds at most part of the first file.
    EXPECT_LT(readFile(callerIn / "714b010A.MO0").size(), outboundMail.size());
    EXPECT_FALSE(fs::exists(callerIn / "714b010A.TU1"));
    EXPECT_NE(session.lineTranscript().find("Done! loging you out."), std::string::npos);

    // The failed batch: nothing counts as sent and every file of the node is
    // kept, each said so; the one cut off tells how far it had come, and why.
    const std::string out = fs::canonical(node.path() / "OUT").string();
    const std::string cut = "? sent failed: " + out + "/714b010A.MO0 (";
    int64_t moved = -1;
    for (const std::string& event : logEvents()) {
        if (event.starts_with(cut) && event.ends_with(", cancelled by the caller, node 10)")) {
            moved = std::stoll(event.substr(cut.size()));
        }
    }
    EXPECT_GT(moved, 0) << logText();
    EXPECT_LE(moved, int64_t(outboundMail.size())) << logText();
    EXPECT_TRUE(logged("- kept: " + out + "/714b010A.MO0 (not confirmed sent, node 10)")) << logText();
    EXPECT_TRUE(logged("- kept: " + out + "/714b010A.TU1 (not confirmed sent, node 10)")) << logText();
    EXPECT_FALSE(logged("+ sent: ")) << logText();
    EXPECT_FALSE(logged("- kept: " + out + "/714b010B.MO0")) << logText();  // another node's
    // The mail that did not go out is the sysop's to know of, with the why.
    EXPECT_TRUE(logged("? nothing sent: 2 files (2030000 bytes) wait for node 10: ")) << logText();
    EXPECT_TRUE(logEvents().back().ends_with(" min, S/R: 0/2 (0/71000 bytes))")) << logText();
}

TEST_F(Exchange, APartlyFailedBatchLogsWhatWentAcrossAndWhatWasKept) {
    // A small first file and a big second one: the caller gives up well
    // after the first is through and well before the second is.
    const std::string firstFile = randomBytes(50'000, 5);
    const std::string secondFile = randomBytes(3'000'000, 6);
    writeFile(node.path() / "OUT" / "714b010A.MO0", firstFile);
    writeFile(node.path() / "OUT" / "714b010A.TU1", secondFile);
    callerUsesLrzsz(1'000'000);
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_FALSE(fs::exists(node.path() / "OUT" / "714b010A.MO0"));
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.TU1"), secondFile);

    const std::string out = fs::canonical(node.path() / "OUT").string();
    EXPECT_TRUE(logged("+ sent: " + out + "/714b010A.MO0 (50000, ")) << logText();
    EXPECT_FALSE(logged("+ sent: " + out + "/714b010A.TU1")) << logText();
    EXPECT_TRUE(logged("- kept: " + out + "/714b010A.TU1 (not confirmed sent, node 10)")) << logText();
    EXPECT_FALSE(logged("- kept: " + out + "/714b010A.MO0")) << logText();
    EXPECT_TRUE(logged("+ deleted: " + out + "/714b010A.MO0 (sent, node 10)")) << logText();
    EXPECT_FALSE(logged("? nothing sent")) << logText();
    EXPECT_TRUE(logEvents().back().ends_with(" min, S/R: 1/2 (50000/71000 bytes))")) << logText();
}

TEST_F(Exchange, AFileStoredUnderAnotherNameIsLoggedWithTheNameTheCallerSent) {
    writeFile(node.path() / "IN" / "caller1.pkt", "already here");
    callerUsesLrzsz();
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(readFile(node.path() / "IN" / "caller1.pkt.0"), callerPacket);
    const std::string in = fs::canonical(node.path() / "IN").string();
    EXPECT_TRUE(logged("+ rcvd: " + in + "/caller1.pkt.0 (70000, ")) << logText();
    for (const std::string& event : logEvents()) {
        if (event.starts_with("+ rcvd: " + in + "/caller1.pkt.0 ")) {
            EXPECT_TRUE(event.ends_with(" CPS, node 10, sent as caller1.pkt)")) << event;
        }
        if (event.starts_with("+ rcvd: " + in + "/CALLER2.ZIP ")) {
            EXPECT_EQ(event.find("sent as"), std::string::npos) << event;
        }
    }
}

}  // namespace
}  // namespace e2e
