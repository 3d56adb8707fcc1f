/*
 * Exercises both directions of a file exchange, receiveBatch and sendBatch, against in-memory
 * fakes for the files, the environment, the line and the process runner. The functions that form
 * command words and folder names are checked first, without a session. In the batch tests the
 * runner records the command and calls a test's behaviour lambda in the driver's place, which may
 * write a transfer log at the path DSZLOG names for it. Afterwards the tests look at the recorded
 * words, the line's actions and the files left, which depend on that log or, without one, on the
 * exit status.
 */
#include "tolvex/exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "platform/fake/fake_platform.h"
#include "session/door.h"
#include "tolvex/protocol_driver.h"
#include "dsz_common/transfer_log.h"

namespace tolvex {
namespace {

// The node is read as 16 unsigned bits, so -1 gives FFFF and -32768 gives 8000. Padding stops at
// two digits: 5 becomes 05, while 256 stays at three digits, 100.
TEST(NodeHex, UnsignedUpperCaseWithALeadingZeroOnlyForOneDigit) {
    const struct {
        int16_t node;
        const char* hex;
    } cases[] = {{10, "0A"}, {5, "05"},     {255, "FF"},     {256, "100"}, {300, "12C"},
                 {0, "00"},  {-1, "FFFF"}, {15, "0F"},      {16, "10"},   {-32768, "8000"}};
    for (const auto& c : cases) EXPECT_EQ(nodeHex(c.node), c.hex) << c.node;
}

using Words = std::vector<std::string>;

// The blank in front of the port number must not reach the driver: " 2" becomes the word 2. Each
// expected element is one argument, so a misplaced split shows up as a different vector.
TEST(CommandLines, AreFormedAsTheBbsSideExpectsThem) {
    platform::FakeFileSystem files;
    const DoorSettings remote{.portText = " 1", .networkId = "714", .outboundDir = "C:\\OUT\\"};
    EXPECT_EQ(receiveCommand(DoorSettings{.portText = " 2", .networkId = "714"}),
              (Words{"DSZ", "port", "2", "rz", "in"}));
    // The pattern is the network id, the fixed b01 and the node in hex: 714, b01 and 0A for node
    // 10. These files are empty, yet the pattern and the node list are both still named.
    EXPECT_EQ(sendCommand(files, remote, 10),
              (Words{"dsz", "port", "1", "sz", "C:\\OUT\\714b010A.*", "C:\\OUT\\Tvnodes.714"}));
    // An empty outbound folder means the current directory for both names.
    const DoorSettings here{.portText = " 1", .networkId = "714"};
    EXPECT_EQ(sendCommand(files, here, 5), (Words{"dsz", "port", "1", "sz", "714b0105.*", "Tvnodes.714"}));
    // A node above 255 makes the name longer instead of being cut: 300 is 12C, so b01 is followed
    // by three digits.
    EXPECT_EQ(outboundPattern(here, 300), "714b0112C.*");
    EXPECT_EQ(nodeListPath(here), "Tvnodes.714");
}

// A blank in the network id or the folder stays inside its argument, so the C:\secret.txt in this
// id is part of two file names and never a word of its own that the driver would send.
TEST(CommandLines, KeepBlanksInsideTheirWordsAndTheOutboundFolderAFolder) {
    platform::FakeFileSystem files;
    const DoorSettings blanks{.portText = " 1", .networkId = "714 C:\\secret.txt", .outboundDir = "C:\\NET OUT\\"};
    EXPECT_EQ(sendCommand(files, blanks, 10), (Words{"dsz", "port", "1", "sz", "C:\\NET OUT\\714 C:\\secret.txtb010A.*",
                                              "C:\\NET OUT\\Tvnodes.714 C:\\secret.txt"}));
    // A folder written without a closing separator gets a backslash, even after forward slashes;
    // one that already ends in either separator is left as it is.
    const struct {
        const char* written;
        const char* folder;
    } folders[] = {{"C:\\OUT", "C:\\OUT\\"},
                   {"C:\\OUT\\", "C:\\OUT\\"},
                   {"/srv/out", "/srv/out\\"},
                   {"/srv/out/", "/srv/out/"}};
    // The folder, the pattern and the node list are checked together because the two names must
    // start with the very folder that outboundFolder returns.
    for (const auto& f : folders) {
        const DoorSettings settings{.portText = " 1", .networkId = "714", .outboundDir = f.written};
        EXPECT_EQ(outboundFolder(settings), f.folder) << f.written;
        EXPECT_EQ(outboundPattern(settings, 10), std::string(f.folder) + "714b010A.*") << f.written;
        EXPECT_EQ(nodeListPath(settings), std::string(f.folder) + "Tvnodes.714") << f.written;
    }
}

// The DSZLOG the driver got in its environment.
std::string driverLog(const platform::FakeRunner& runner) {
    // An entry may be present without a value; it is passed over, and the result is then "" just
    // as if DSZLOG were not listed.
    for (const auto& [name, value] : runner.environment) {
        if (name == "DSZLOG" && value) return *value;
    }
    return "";
}

// The folder of a path on the in-memory files ("" for the working folder).
std::string folderOf(const std::string& path) {
    // Applied twice it climbs two levels: tmp/x/LOG gives tmp/x and then tmp.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A door on fakes, with port 1 open and node 10 in session. Tests change the fakes before they
// call a batch function, as the batch reads them while it runs.
class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() {
        // This path comes back as the first word of each command the runner records, which shows
        // that the driver is taken from the variable.
        fake.environment.set("DSZ", "/opt/bbs/dsz-under-test");
        // The door's own log setting, which a run must leave as it is: the driver is given another
        // path in its own environment.
        fake.environment.set("DSZLOG", "/var/bbs/node1/dszlog.txt");
        folder.drives['C'] = "";
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8, .speed = 38400,
                            .flowControl = 3});
        // Node 10 is 0A in hex, hence the b010A in the outbound names further down.
        door.session.nodeNumber = 10;
    }

    // Declared before the door, which is built from its services: members are constructed in this
    // order and destroyed in reverse, so the fakes outlive the door that uses them.
    platform::FakePlatform fake;
    platform::FakeFileSystem& folder = fake.files;
    vantry::Door door{fake.services};
};

TEST_F(ExchangeTest, ReceiveMakesInTellsTheCallerAndHandsTheLineToTheDriver) {
    std::string logDuringRun;
    // Runs while receiveBatch is still waiting for its driver, the one moment when the run's log
    // folder can be seen; by the time the call returns it has been removed.
    fake.runner.behaviour = [&](const std::vector<std::string>&) {
        // Read from the environment handed to the runner, not from the door's, since the two must
        // differ here.
        logDuringRun = driverLog(fake.runner);
        EXPECT_EQ(fake.environment.get("DSZLOG"), "/var/bbs/node1/dszlog.txt");  // the door's own is left alone
        // The line has to be handed over before the driver starts, so this is the last action seen
        // from inside the run; "child end" may follow only afterwards.
        EXPECT_EQ(fake.line.actions.back(), "child begin");
        EXPECT_TRUE(folder.facts(folderOf(logDuringRun)).isFolder());
        return 0;
    };
    // The port in the command comes from the settings, 2 here, although the fake line has port 1
    // open.
    receiveBatch(door, DoorSettings{.portText = " 2", .networkId = "714"});

    // The folder it makes is IN, as a tosser watching it expects.
    EXPECT_TRUE(folder.facts("IN").isFolder());
    ASSERT_EQ(fake.runner.commands.size(), 1u);
    EXPECT_EQ(fake.runner.commands[0], (std::vector<std::string>{"/opt/bbs/dsz-under-test", "port", "2", "rz", "IN"}));
    EXPECT_NE(fake.line.sent.find("Send Now!!!!"), std::string::npos);
    EXPECT_EQ(fake.line.actions.back(), "child end");
    // A log of this run only, and the BBS's own setting back afterwards.
    EXPECT_NE(logDuringRun, "/var/bbs/node1/dszlog.txt");
    // The whole folder made for the log must go, not just the log file in it.
    EXPECT_FALSE(folder.exists(folderOf(logDuringRun)));
    EXPECT_EQ(fake.environment.get("DSZLOG"), "/var/bbs/node1/dszlog.txt");
}

// An earlier run that was killed could not remove its log folder, so a later run does it. The
// prefix alone is not enough to be swept: the second entry shares it but is a plain file, and must
// survive with its contents.
TEST_F(ExchangeTest, TheTransferLogFolderOfAKilledRunIsSwept) {
    fake.environment.temporary = "tmp";
    folder.write("tmp/tolvex-dszlog-AbC123/DSZLOG.TXT", "Z 1 0 bps 0 cps 0 errors 0 1024 /old/run 0\r\n");
    folder.write("tmp/tolvex-dszlog-notes", "not a run's folder");
    std::string logDuringRun;
    fake.runner.behaviour = [&](const std::vector<std::string>&) {
        logDuringRun = driverLog(fake.runner);
        return 0;
    };
    receiveBatch(door, DoorSettings{.portText = " 1", .networkId = "714"});
    // The log lies in a folder of its own under the temporary folder, so two steps up from the
    // file lead to tmp.
    EXPECT_EQ(folderOf(folderOf(logDuringRun)), "tmp");
    EXPECT_FALSE(folder.exists("tmp/tolvex-dszlog-AbC123"));
    EXPECT_EQ(folder.read("tmp/tolvex-dszlog-notes"), "not a run's folder");
}

// On files that tell case apart, making IN beside an existing in would split the received files
// over two folders. The existing spelling must therefore reach the driver as well.
TEST_F(ExchangeTest, ReceiveUsesAnInFolderThatExistsInAnotherCase) {
    folder.makeFolder("in");
    receiveBatch(door, DoorSettings{.portText = " 1", .networkId = "714"});
    ASSERT_EQ(fake.runner.commands.size(), 1u);
    EXPECT_EQ(fake.runner.commands[0].back(), "in");
    int folders = 0;
    // The comparison adds 1 for a folder and 0 for anything else.
    for (const platform::FolderEntry& entry : folder.list("")) folders += entry.kind == platform::FileFacts::Kind::folder;
    EXPECT_EQ(folders, 1);  // no second IN beside it
}

TEST_F(ExchangeTest, DriverWithoutDszVariableIsTheOneBesideThisProgram) {
    // Setting no value takes the variable away, which is not the same as setting it to an empty
    // text.
    fake.environment.set("DSZ", std::nullopt);
    fake.environment.program = "/usr/local/bin/tolvex";
    EXPECT_EQ(driverProgram(door.os.environment), "/usr/local/bin/dsz");
    // With no program path there is no folder to put in front, so the bare name is left.
    fake.environment.program = "";  // not to be told
    EXPECT_EQ(driverProgram(door.os.environment), "dsz");
}

TEST_F(ExchangeTest, NodeNumberFollowsTheLeadingNumberRuleInMemory) {
    const struct {
        const char* text;
        int16_t node;
    } accepted[] = {{"10", 10},    {" 10", 10},     {"10abc", 10},       {"+7", 7},        {"-1", -1},
                    {"12.5", 12},  {"13.5", 14},    {"1e2", 100},        {"32767", 32767}, {"-32768", -32768},
                    {"7 , x", 7}};
    folder.write("temp", "the sysop's own notes\r\n");
    for (const auto& c : accepted) {
        // None of the accepted values is 99, so a load that reports success without storing the
        // number is caught.
        door.session.nodeNumber = 99;
        EXPECT_TRUE(loadNodeNumber(door, DoorSettings{.portText = " 1", .networkId = "714", .accountName = "x",
                                                      .accountNodeText = c.text, .accountFound = true})) << c.text;
        EXPECT_EQ(door.session.nodeNumber, c.node) << c.text;
    }
    // No scratch file: another node's number or a sysop's file would be at stake.
    EXPECT_EQ(folder.read("temp"), "the sysop's own notes\r\n");
}

// The range is checked after rounding: 32767.5 would go to the even 32768, one beyond the largest
// 16-bit value, and is refused although its whole part fits.
TEST_F(ExchangeTest, NodeNumberThatIsNoNumberOrBeyond16BitsIsRefused) {
    for (const char* text : {"", "   ", "abc", "x10", "-", ".", "32768", "-32769", "99999", "1e9", "32767.5"}) {
        door.session.nodeNumber = 99;
        EXPECT_FALSE(loadNodeNumber(door, DoorSettings{.portText = " 1", .networkId = "714", .accountName = "x",
                                                       .accountNodeText = text, .accountFound = true}))
            << '"' << text << '"';
        // A refusal must leave the session's node as it was, not at zero or at a half-read value.
        EXPECT_EQ(door.session.nodeNumber, 99) << text;
    }
}

// The outbound folder of one test: node 10's files in mixed case, another
// node's file, and the node list.
class SendTest : public ExchangeTest {
protected:
    // Each file holds its own name as contents, 12 bytes for node 10's files. 714b010B belongs to
    // node 11 and is there to show that a batch does not reach past its own node.
    SendTest() {
        for (const char* name : node10Files) folder.write(std::string("OUT/") + name, name);
        folder.write("OUT/714b010B.MO0", "other node");
        folder.write("OUT/Tvnodes.714", "node list");
    }

    // A set, so that the order in which the folder lists its entries does not matter to the
    // comparisons.
    std::set<std::string> remaining() {
        std::set<std::string> names;
        for (const platform::FolderEntry& entry : fake.files.list("OUT")) names.insert(entry.name);
        return names;
    }

    // The third name differs in case only. It belongs to node 10 all the same and must be sent and
    // deleted with the others.
    static constexpr const char* node10Files[] = {"714b010A.MO0", "714b010A.TU1", "714B010a.we2"};
    const DoorSettings settings{.portText = " 1", .networkId = "714", .outboundDir = "C:\\OUT\\",
                                .accountName = "Marta Klein", .accountNodeText = "10", .accountFound = true};
};

// The settings say C:\OUT\, but the driver must get the path as the files know it, OUT/ with a
// forward slash. The pattern itself is passed on unexpanded.
TEST_F(SendTest, OffersTheNodesFilesAndTheNodeListByLinuxPaths) {
    sendBatch(door, settings);
    ASSERT_EQ(fake.runner.commands.size(), 1u);
    const std::string out = "OUT";
    EXPECT_EQ(fake.runner.commands[0], (std::vector<std::string>{"/opt/bbs/dsz-under-test", "port", "1", "sz",
                                                                  out + "/714b010A.*", out + "/Tvnodes.714"}));
    EXPECT_EQ(fake.line.actions.back(), "child end");
}

// Were the * taken as a wildcard, the files of 714 and 999 would be sent to this caller and then
// deleted. With such an id the driver gets the matching file's own name in place of a pattern.
TEST_F(SendTest, AWildcardInTheNetworkIdMatchesOnlyItselfWhenSendingAndDeleting) {
    folder.write("OUT/*b010A.su0", "the network called *");
    folder.write("OUT/999b010A.su0", "network 999");
    folder.write("OUT/Tvnodes.999", "network 999's list");
    const DoorSettings starred{.portText = " 1", .networkId = "*", .outboundDir = "C:\\OUT",
                               .accountName = "Marta Klein", .accountNodeText = "10", .accountFound = true};
    sendBatch(door, starred);
    ASSERT_EQ(fake.runner.commands.size(), 1u);
    const std::string out = "OUT";
    // No Tvnodes.* is there, so none is offered.
    EXPECT_EQ(fake.runner.commands[0],
              (std::vector<std::string>{"/opt/bbs/dsz-under-test", "port", "1", "sz", out + "/*b010A.su0"}));
    // Just the file of the network called * is gone; everything else for node 10 is still there.
    EXPECT_EQ(remaining(), (std::set<std::string>{"714b010A.MO0", "714b010A.TU1", "714B010a.we2", "714b010B.MO0",
                                                  "Tvnodes.714", "999b010A.su0", "Tvnodes.999"}));

    folder.write("OUT/Tvnodes.?", "the list of the network called ?");
    // A ? taken as a wildcard would match the 7 in this name. No file of the network called ?
    // exists, so its node list is all that is offered.
    folder.write("OUT/7b010A.X", "network 7");
    const DoorSettings questioned{.portText = " 1", .networkId = "?", .outboundDir = "C:\\OUT\\",
                                  .accountName = "Marta Klein", .accountNodeText = "10", .accountFound = true};
    sendBatch(door, questioned);
    ASSERT_EQ(fake.runner.commands.size(), 2u);
    EXPECT_EQ(fake.runner.commands[1],
              (std::vector<std::string>{"/opt/bbs/dsz-under-test", "port", "1", "sz", out + "/Tvnodes.?"}));
    EXPECT_TRUE(folder.exists("OUT/7b010A.X"));
}

// O?T would also match OUT if it were read as a pattern. Both folders hold a 714b010A.MO0, so a
// mix-up would show in the files left in OUT.
TEST_F(SendTest, AWildcardInTheOutboundFolderMatchesOnlyItself) {
    folder.write("O?T/714b010A.MO0", "in the folder called O?T");
    const DoorSettings settings{.portText = " 1", .networkId = "714", .outboundDir = "C:\\O?T",
                                .accountName = "Marta Klein", .accountNodeText = "10", .accountFound = true};
    sendBatch(door, settings);
    ASSERT_EQ(fake.runner.commands.size(), 1u);
    const std::string odd = "O?T";
    // The node list is named although O?T holds none; here the id is a plain 714, unlike the
    // starred network above.
    EXPECT_EQ(fake.runner.commands[0], (std::vector<std::string>{"/opt/bbs/dsz-under-test", "port", "1", "sz",
                                                                  odd + "/714b010A.*", odd + "/Tvnodes.714"}));
    EXPECT_FALSE(folder.exists(odd + "/714b010A.MO0"));
    EXPECT_EQ(remaining(), (std::set<std::string>{"714b010A.MO0", "714b010A.TU1", "714B010a.we2", "714b010B.MO0",
                                                  "Tvnodes.714"}));
}

// Without a log the exit status decides for the whole batch: 0 deletes it, anything else keeps it.
// Once a log exists, even an empty one, only its records count, file by file, and the exit status
// no longer matters.
TEST_F(SendTest, DeletesExactlyTheOutboundFilesThatWentAcross) {
    struct Logged {
        char status;
        int64_t bytes;
    };
    // The driver names each file by its whole path, as dsz does.
    const std::string out = "/node/OUT/";
    const struct Case {
        const char* what;
        int exitStatus;
        // Tells a log that was never written from one that is empty: the first deletes all on a
        // clean exit, the second nothing.
        bool writesLog;
        std::map<std::string, Logged> log;
        std::set<std::string> deleted;
    } cases[] = {
        {"no log, clean exit: the whole batch", 0, false, {}, {"714b010A.MO0", "714b010A.TU1", "714B010a.we2"}},
        {"no log, failed exit: nothing", 1, false, {}, {}},
        {"no log, killed driver: nothing", 137, false, {}, {}},
        {"log beats a failed exit", 1, true, {{out + "714b010A.MO0", {'Z', 12}}, {out + "714b010A.TU1", {'E', 12}}},
         {"714b010A.MO0"}},
        {"errors, lost carrier and skipped entries keep files", 0, true,
         {{out + "714b010A.MO0", {'L', 12}}, {out + "714b010A.TU1", {'s', 12}}, {out + "714B010a.we2", {'E', 0}}}, {}},
        {"a whole file of no bytes went across", 0, true, {{out + "714B010a.we2", {'Z', 0}}}, {"714B010a.we2"}},
        {"an empty log: nothing went across", 0, true, {}, {}},
        {"the node list is never deleted, nor another node's file", 0, true,
         {{out + "714b010A.TU1", {'Z', 12}}, {out + "Tvnodes.714", {'Z', 9}}, {out + "714b010B.MO0", {'Z', 10}}},
         {"714b010A.TU1"}},
        // A forged record names a file as the door's list does not: from the
        // folder the door runs in, or by another spelling of its path.
        {"only the whole path of a file the door offered counts", 0, true,
         {{"OUT/714b010A.MO0", {'Z', 12}}, {"714b010A.TU1", {'Z', 12}}, {"/node/OUT/./714B010a.we2", {'Z', 12}},
          {"/node//OUT/714b010A.TU1", {'Z', 12}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have deleted some of these, so each case starts from the full set.
        for (const char* name : node10Files) folder.write(std::string("OUT/") + name, name);
        fake.runner.behaviour = [&](const std::vector<std::string>&) {
            if (c.writesLog) {
                std::string log;
                for (const auto& [path, entry] : c.log) {
                    TransferLogEntry e;
                    e.status = entry.status;
                    e.bytes = entry.bytes;
                    e.path = path;
                    log += formatLogLine(e) + "\r\n";
                }
                // The path is taken at run time, as the door chooses the log's place anew for a
                // run.
                folder.write(driverLog(fake.runner), log);
            }
            return c.exitStatus;
        };
        sendBatch(door, settings);
        // Starts from all that was there and takes away what the case says is deleted, so a file
        // deleted by mistake fails the case too.
        std::set<std::string> expected = {"714b010A.MO0", "714b010A.TU1", "714B010a.we2", "714b010B.MO0",
                                          "Tvnodes.714"};
        for (const std::string& gone : c.deleted) expected.erase(gone);
        EXPECT_EQ(remaining(), expected);
    }
}

// A name that a driver which does not escape names would write so that it
// reads back as another record, or as another name, is sent but never
// deleted, even on a record that names it.
TEST_F(SendTest, AFileWhoseNameCouldForgeARecordIsSentButNeverDeleted) {
    // Written unescaped, the first name would end its line and add a complete record for
    // 714b010A.MO0, the second would lose its last character to the line end, and the third would
    // read back as MO0, since %4D is the escape for M.
    const std::vector<std::string> forgers = {"714b010A.Q\nZ 5 38400 bps 5 cps 0 errors 0 1024 714b010A.MO0",
                                              "714b010A.Q\r", "714b010A.%4DO0"};
    for (const std::string& name : forgers) folder.write("OUT/" + name, "forger");
    // A percent sign with no hex digits after it is no escape and reads back as itself, so this
    // file is deleted like any other.
    folder.write("OUT/714b010A.100%", "a plain percent sign");
    fake.runner.behaviour = [&](const std::vector<std::string>&) {
        std::string log;
        // Every file in the folder gets a good record, the forgers too, so a forger that stays
        // does so because of its name and not for want of a record.
        for (const platform::FolderEntry& entry : folder.list("OUT")) {
            log += formatLogLine(TransferLogEntry{'Z', 6, 0, 0, 0, 0, 1024, "/node/OUT/" + entry.name, 0}) + "\r\n";
        }
        folder.write(driverLog(fake.runner), log);
        return 0;
    };
    const SendResult result = sendBatch(door, settings);
    std::vector<std::string> kept;
    for (const std::string& name : forgers) kept.push_back("OUT/" + name);
    // Both lists are sorted because the order in which the files are reported is not part of the
    // check.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> told = result.keptForItsName;
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, kept);
    for (const std::string& name : forgers) EXPECT_TRUE(folder.exists("OUT/" + name)) << name;
    EXPECT_FALSE(folder.exists("OUT/714b010A.100%"));
    EXPECT_FALSE(folder.exists("OUT/714b010A.MO0"));
    // The forgers are told in their own list and must not appear here as files that failed to go.
    EXPECT_TRUE(result.kept.empty());
}

// A file that went across but cannot be deleted stays, is told to the sysop
// and is not taken for one still waiting; the others go as they should.
TEST_F(SendTest, ASentFileThatCannotBeDeletedIsKeptAndToldToTheSysop) {
    // Only this one deletion fails, with EACCES; the other two of node 10's files must still be
    // deleted after it.
    folder.plant(platform::FakeFileSystem::Operation::remove, "OUT/714b010A.TU1", EACCES);
    const SendResult result = sendBatch(door, settings);
    EXPECT_EQ(result.sentButKept, (std::vector<std::string>{"OUT/714b010A.TU1"}));
    EXPECT_TRUE(result.kept.empty());
    EXPECT_EQ(remaining(), (std::set<std::string>{"714b010A.TU1", "714b010B.MO0", "Tvnodes.714"}));
    const std::string notice = "Sent, but cannot be deleted: OUT/714b010A.TU1";
    bool told = false;
    // Any of the 25 rows will do, but the whole notice has to stand within one of them.
    for (int row = 1; row <= 25; ++row) told = told || fake.console.rowText(row).find(notice) != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace tolvex
