// The network id and the outbound folder as the sysop wrote them, blanks and
// wildcard characters included, with the real program, the real dsz and the
// real lrzsz on the caller's side: only the node's own files go out, and only
// those are deleted.
#include <gtest/gtest.h>

#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

class OutboundNames : public ::testing::Test {
protected:
    // A node whose configuration names `networkId` and `outboundDir`.
    void configure(const std::string& networkId, const std::string& outboundDir) {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(node.path() / "door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n" + networkId +
                                                "\r\n" + outboundDir + "\r\n");
        writeFile(callerOut / "hello.pkt", "the caller's own mail");
        fs::create_directories(callerIn);
    }

    std::optional<int> runDoor() {
        session.onTransfer = [this](Transfer transfer) {
            if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "hello.pkt"}, callerOut);
            return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        };
        session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}});
        return session.serveUntilDoorEnds();
    }

    ScratchDirectory node;
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    CallerSession session;
};

TEST_F(OutboundNames, AFolderWithABlankIsOneFolder) {
    configure("714", "C:\\NET OUT\\");
    writeFile(node.path() / "NET OUT" / "714b010A.MO0", "mail in NET OUT");
    writeFile(node.path() / "NET OUT" / "Tvnodes.714", "the node list in NET OUT");
    // What the halves of the folder's name would name.
    writeFile(node.path() / "NET", "a file called NET");
    writeFile(node.path() / "OUT" / "714b010A.OLD", "mail in OUT");
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(folderContents(callerIn),
              (Files{{"714b010A.MO0", "mail in NET OUT"}, {"Tvnodes.714", "the node list in NET OUT"}}));
    EXPECT_EQ(folderContents(node.path() / "NET OUT"), (Files{{"Tvnodes.714", "the node list in NET OUT"}}));
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.OLD"), "mail in OUT");
    EXPECT_EQ(mailIn(node.path() / "IN"), (Files{{"hello.pkt", "the caller's own mail"}}));
}

TEST_F(OutboundNames, ANetworkIdWithABlankNamesNoOtherFile) {
    configure("714 C:\\secret.txt", "C:\\OUT");
    writeFile(node.path() / "secret.txt", "the sysop's secret");
    writeFile(node.path() / "OUT" / "714b010A.MO0", "mail of network 714");
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(session.transfersSeen(), 1);  // nothing of that network waits
    EXPECT_TRUE(folderContents(callerIn).empty());
    EXPECT_EQ(readFile(node.path() / "secret.txt"), "the sysop's secret");
    EXPECT_EQ(readFile(node.path() / "OUT" / "714b010A.MO0"), "mail of network 714");
}

// An outbound folder written without its separator, and a network id of "*":
// the id's star is part of the name, not a wildcard.
TEST_F(OutboundNames, AStarInTheNetworkIdMatchesOnlyItself) {
    configure("*", "C:\\OUT");
    const Files others = {{"999b010A.su0", "network 999's mail"},
                          {"704b010A.su0", "network 704's mail"},
                          {"Tvnodes.999", "network 999's list"},
                          {"Tvnodes.714", readFile(node.path() / "OUT" / "Tvnodes.714")}};
    for (const auto& [name, content] : others) writeFile(node.path() / "OUT" / name, content);
    writeFile(node.path() / "OUT" / "*b010A.su0", "mail of the network called *");
    const std::optional<int> exitCode = runDoor();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(folderContents(callerIn), (Files{{"*b010A.su0", "mail of the network called *"}}));
    EXPECT_EQ(folderContents(node.path() / "OUT"), others);
}

}  // namespace
}  // namespace e2e
