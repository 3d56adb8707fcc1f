// Twenty nodes of one BBS run the door at the same moment in one folder,
// each on its own line, each exchanging files with its caller's real lrzsz.
// Every other node's disk is full for its drop file, so those sessions end
// through the error trap into the one shared error log while the others log
// their callers off.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

constexpr int nodeCount = 20;
// Above every file a full node receives, below its drop file.
constexpr rlim_t fullDiskLimit = 1500;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string hex(int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", n);
    return digits;
}

struct Node {
    int number;  // 1 to 20: its line, its account and its outbound files
    bool diskFull() const { return number % 2 == 0; }
    std::string name() const { return "Caller " + twoDigits(number); }
    std::string nodeFolder() const { return "NODE" + twoDigits(number); }
    std::string outbound(const char* extension) const { return "714b01" + hex(number) + "." + extension; }
    std::string packet() const { return "node" + twoDigits(number) + ".pkt"; }
    // What its caller sends under the name every caller uses.
    std::string mail() const { return "mail from " + name() + " " + randomBytes(300, unsigned(number)); }
};

class ManyNodes : public ::testing::Test {
protected:
    ManyNodes() {
        std::string accounts;
        for (int n = 1; n <= nodeCount; ++n) nodes.push_back({n});
        for (const Node& node : nodes) {
            accounts += node.name() + "," + std::to_string(node.number) + "\r\n";
            writeFile(folder / (node.nodeFolder() + ".cfg"), "C:\\" + node.nodeFolder() +
                                                                 "\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
            std::string dropFile = doorSysFor(node.name());
            // A city long enough that the drop file is the largest file of the node.
            const std::string city = "Duluth, MN";
            dropFile.replace(dropFile.find(city), city.size(), city + std::string(2000, '.'));
            writeFile(folder / node.nodeFolder() / "DOOR.SYS", dropFile);
            writeFile(out / node.outbound("MO0"), randomBytes(150'000, unsigned(100 + node.number)));
            writeFile(out / node.outbound("TU1"), "tick for " + node.name());
            writeFile(callerOut(node) / "mail.pkt", node.mail());
            writeFile(callerOut(node) / node.packet(), randomBytes(1000, unsigned(200 + node.number)));
            fs::create_directories(callerIn(node));
        }
        writeFile(folder / "tolvex.dat", accounts);
        writeFile(out / "Tvnodes.714", "714:1/1 Stonemere BBS\r\n");
        writeFile(out / "714b0115.MO0", "for node 21, who is not calling");
    }

    fs::path callerOut(const Node& node) const { return folder / "callers" / (node.nodeFolder() + "-out"); }
    fs::path callerIn(const Node& node) const { return folder / "callers" / (node.nodeFolder() + "-in"); }

    // One node's whole session; its exit status, nothing when it hangs.
    std::optional<int> runNode(const Node& node, CallerSession& session) {
        session.onTransfer = [this, &node](Transfer transfer) {
            if (transfer == Transfer::doorReceives) {
                return lrzszPeer({"sz", "-q", "-b", "mail.pkt", node.packet()}, callerOut(node));
            }
            return lrzszPeer({"rz", "-q", "-b", "-u"}, callerIn(node));
        };
        if (node.diskFull()) session.doorFileSizeLimit = fullDiskLimit;
        session.startDoor(folder, {node.nodeFolder() + ".cfg"}, {{"DRIVE_C", folder.string()}});
        return session.serveUntilDoorEnds(240);
    }

    ScratchDirectory scratch;
    fs::path folder = scratch.path();
    fs::path out = folder / "OUT";
    std::vector<Node> nodes;
};

TEST_F(ManyNodes, EveryFileArrivesOnceAtItsPlaceAndEveryNodeEndsAsItShould) {
    const std::string nodeList = readFile(out / "Tvnodes.714");
    std::map<int, std::string> dropFilesBefore;
    for (const Node& node : nodes) dropFilesBefore[node.number] = readFile(folder / node.nodeFolder() / "DOOR.SYS");

    std::vector<std::unique_ptr<CallerSession>> sessions;
    for (int n = 0; n < nodeCount; ++n) sessions.push_back(std::make_unique<CallerSession>());
    std::vector<std::optional<int>> exitCodes(nodeCount);
    std::vector<std::thread> running;
    for (int i = 0; i < nodeCount; ++i) {
        running.emplace_back([&, i] { exitCodes[i] = runNode(nodes[i], *sessions[i]); });
    }
    for (std::thread& t : running) t.join();

    for (const Node& node : nodes) {
        SCOPED_TRACE(node.name());
        const int i = node.number - 1;
        ASSERT_TRUE(exitCodes[i]) << sessions[i]->callerScreen().text();
        EXPECT_EQ(*exitCodes[i], node.diskFull() ? 0 : 62);
        EXPECT_EQ(sessions[i]->transfersSeen(), 2);
        // The caller got its own node's files and the node list, nobody else's.
        EXPECT_EQ(folderContents(callerIn(node)),
                  (std::map<std::string, std::string>{
                      {node.outbound("MO0"), randomBytes(150'000, unsigned(100 + node.number))},
                      {node.outbound("TU1"), "tick for " + node.name()},
                      {"Tvnodes.714", nodeList}}));
        const std::string dropFile = readFile(folder / node.nodeFolder() / "DOOR.SYS");
        if (node.diskFull()) {
            EXPECT_EQ(dropFile, dropFilesBefore[node.number]);
        } else {
            EXPECT_NE(dropFile.find("\r\n" + node.name() + "\r\n"), std::string::npos);
            EXPECT_NE(dropFile.find("\r\n03-12-94\r\n"), std::string::npos);  // the writer's form
        }
    }

    // Each caller's packet once under its own name; the twenty files of the
    // one shared name once each, under that name or a free one beside it.
    std::map<std::string, std::string> in = mailIn(folder / "IN");
    std::multiset<std::string> mails;
    for (const Node& node : nodes) {
        EXPECT_EQ(in[node.packet()], randomBytes(1000, unsigned(200 + node.number))) << node.packet();
        in.erase(node.packet());
    }
    for (const auto& [name, content] : in) {
        EXPECT_TRUE(name == "mail.pkt" || name.starts_with("mail.pkt.")) << name;
        mails.insert(content);
    }
    std::multiset<std::string> sent;
    for (const Node& node : nodes) sent.insert(node.mail());
    EXPECT_EQ(mails, sent);

    // Only what belongs to no caller of this run is left waiting.
    EXPECT_EQ(folderContents(out), (std::map<std::string, std::string>{
                                       {"Tvnodes.714", nodeList}, {"714b0115.MO0", "for node 21, who is not calling"}}));
    // One whole line in the shared error log for every full disk.
    const std::vector<std::string> logged = linesOf(readFile(folder / "VANTRY.ERR"));
    EXPECT_EQ(logged.size(), size_t(nodeCount / 2));
    for (const std::string& line : logged) EXPECT_TRUE(isErrorLogLine(line, 61, 9919)) << line;

    // The shared session log: whole lines only, each process's lines about
    // its own node, and for every node that could write it its whole story.
    // (A full disk's node finds the log grown beyond its limit, and goes on
    // without it.)
    const std::string sessionLog = readFile(folder / "TOLVEX.LOG");
    const std::regex line(R"(^[-+?!] \d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d \[(\d+)\] (.*)\r$)");
    std::map<std::string, std::set<std::string>> nodesOfProcess;
    std::map<std::string, int> doneLines;
    for (const std::string& entry : linesOf(sessionLog)) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(entry, parts, line)) << entry;
        const std::string event = parts[2].str();
        const size_t node = event.rfind(", node ");
        const size_t nodeEnd = event.find_first_of(",)", node + 7);
        if (node != std::string::npos) nodesOfProcess[parts[1].str()].insert(event.substr(node + 7, nodeEnd - node - 7));
        if (event.starts_with("done (node ")) ++doneLines[event.substr(11, event.find(',') - 11)];
    }
    for (const auto& [process, named] : nodesOfProcess) EXPECT_EQ(named.size(), 1u) << process;
    for (const Node& node : nodes) {
        if (node.diskFull()) continue;
        const std::string number = std::to_string(node.number);
        EXPECT_EQ(doneLines[number], 1) << node.name();
        EXPECT_NE(sessionLog.find("] session: \"" + node.name() + "\", node " + number + ", DOOR.SYS "),
                  std::string::npos) << node.name();
        EXPECT_NE(sessionLog.find(node.packet() + " (1000, "), std::string::npos) << node.name();
        EXPECT_NE(sessionLog.find("] sent: " + fs::canonical(out).string() + "/" + node.outbound("MO0") +
                                  " (150000, "),
                  std::string::npos)
            << node.name();
    }
}

}  // namespace
}  // namespace e2e
