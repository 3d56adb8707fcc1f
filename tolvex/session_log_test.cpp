#include "tolvex/session_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <sstream>

#include "platform/fake/fake_platform.h"
#include "platform/fake/processes_at_once.h"
#include "platform/fake/scratch_directory.h"

namespace tolvex {
namespace {

using platform::testing::ScratchDirectory;

class SessionLogTest : public ::testing::Test {
protected:
    SessionLogTest() {
        fake.clock.set({2026, 12, 21, 5, 8, 56, 0});
        door.session.userName = "Marta Klein";
        door.session.dropFileKind = vantry::DropFileKind::doorSys;
        door.session.dropFilePath = fake.files.path("NODE1/DOOR.SYS");
        door.session.comPort = 1;
        door.session.baudRate = "38400";
        settings.accountFound = 2;
        settings.accountNodeText = "10";
        settings.networkId = "714";
        fake.environment.set("COM1", "/dev/null");
    }

    std::string prefix(char level) const {
        return std::string(1, level) + " 21 Dec 05:08:56 [" + std::to_string(getpid()) + "] ";
    }

    static TransferLogEntry entry(char status, int64_t bytes, int64_t cps, const std::string& path,
                                  const std::string& sentName = "") {
        return TransferLogEntry{status, bytes, 38400, cps, 0, 0, 1024, path, 0, sentName};
    }

    platform::FakePlatform fake;
    vantry::Door door{fake.services};
    DoorSettings settings;
};

TEST_F(SessionLogTest, ASessionLogsItsStartEachFileBothWaysWhatWasKeptAndItsEnd) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    DriverRun received{1, std::vector<TransferLogEntry>{entry('Z', 70000, 3500, "/n/in/caller1.pkt"),
                                                       entry('Z', 1000, 3500, "/n/in/CALLER2.ZIP.0", "CALLER2.ZIP"),
                                                       entry('L', 4096, 0, "/n/in/BIG.ZIP")},
                       {"rz: garbage"}};
    log.received(received);
    SendResult sent{DriverRun{1, std::vector<TransferLogEntry>{entry('Z', 2000000, 40000, "/n/OUT/714b010A.MO0"),
                                                                entry('E', 0, 0, "/n/OUT/714b010A.TU1"),
                                                                entry('s', 0, 0, "/n/OUT/Tvnodes.714")},
                               {}},
                     {"/n/OUT/714b010A.TU1"}};
    log.sent(sent);
    door.session.minutesUsed = 3;
    log.sessionEnded(door, "G");

    const std::string expected =
        prefix('+') + "session: \"Marta Klein\", node 10, DOOR.SYS " + fake.files.path("NODE1/DOOR.SYS") +
        ", line COM1 (/dev/null) at 38400 bps, no telnet, year 2026\r\n" +
        prefix('+') + "rcvd: /n/in/caller1.pkt (70000, 3500 CPS, node 10)\r\n" +
        prefix('+') + "rcvd: /n/in/CALLER2.ZIP.0 (1000, 3500 CPS, node 10, sent as CALLER2.ZIP)\r\n" +
        prefix('?') + "rcvd failed: /n/in/BIG.ZIP (4096, lost carrier, node 10)\r\n" +
        prefix('-') + "driver: rz: garbage\r\n" +
        prefix('-') + "rcvd: the driver ended with status 1\r\n" +
        prefix('+') + "sent: /n/OUT/714b010A.MO0 (2000000, 40000 CPS, node 10)\r\n" +
        prefix('?') + "sent failed: /n/OUT/714b010A.TU1 (0, error, node 10)\r\n" +
        prefix('-') + "skipped: /n/OUT/Tvnodes.714 (the receiver refused it, node 10)\r\n" +
        prefix('-') + "sent: the driver ended with status 1\r\n" +
        prefix('-') + "kept: /n/OUT/714b010A.TU1 (not confirmed sent, node 10)\r\n" +
        prefix('+') + "done (node 10, end G, 3 min, S/R: 1/2 (2000000/71000 bytes))\r\n";
    EXPECT_EQ(fake.files.read("TOLVEX.LOG"), expected);
}

// Every outbound file has its story: queued, then sent and deleted, kept,
// or sent and not deleted.
TEST_F(SessionLogTest, EachOutboundFileIsQueuedAndThenDeletedKeptOrNotDeleted) {
    settings.outboundDir = "OUT";
    fake.files.write("OUT/714b010A.MO0", "mail");
    fake.files.write("OUT/714b010A.TU1", "tick!");
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    const std::vector<std::string> waiting = waitingFiles(fake.files, settings, 10);
    ASSERT_EQ(waiting.size(), 2u);
    log.queued(waiting);
    SendResult outcome{DriverRun{0, std::vector<TransferLogEntry>{entry('Z', 4, 4, waiting[0])}, {}}, {waiting[1]}};
    outcome.deleted = {waiting[0]};
    log.sent(outcome);
    log.sessionEnded(door, "G");
    const std::string text = fake.files.read("TOLVEX.LOG");
    EXPECT_NE(text.find(prefix('+') + "queued: " + waiting[0] + " (4 bytes, node 10)\r\n" + prefix('+') + "queued: " +
                        waiting[1] + " (5 bytes, node 10)\r\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find(prefix('-') + "kept: " + waiting[1] + " (not confirmed sent, node 10)\r\n" + prefix('+') +
                        "deleted: " + waiting[0] + " (sent, node 10)\r\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("nothing sent"), std::string::npos) << text;
}

// A session that ends with the node's files waiting and none of them sent
// says so, and why, in one warning before its closing line.
TEST_F(SessionLogTest, ASessionThatSendsNoneOfTheWaitingFilesSaysWhy) {
    settings.outboundDir = "OUT";
    const std::string file = fake.files.path("OUT/714b010A.MO0");
    const struct Case {
        const char* what;
        std::function<void(SessionLog&)> send;  // the send phase, or nothing
        const char* why;
    } cases[] = {
        {"no send phase", nullptr, "the session ended before its send phase"},
        {"the caller's key", [](SessionLog& log) { log.sendNotRun("the caller stopped the send countdown"); },
         "the caller stopped the send countdown"},
        {"refused",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{0, std::vector<TransferLogEntry>{entry('s', 0, 0, file)}, {}}, {file}});
         },
         "the caller refused them"},
        {"a lost line",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{1, std::vector<TransferLogEntry>{entry('L', 100, 0, file)}, {}}, {file}});
         },
         "the line was lost"},
        {"the sysop's key",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{143, std::nullopt, {}, DriverStop::sysop}, {file}});
         },
         "the sysop stopped the send"},
        {"a stall",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{143, std::nullopt, {}, DriverStop::stalled}, {file}});
         },
         "the send stopped, a minute without progress"},
        {"no driver",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{127, std::nullopt, {}}, {file}});
         },
         "the driver wrote no transfer log; it ended with status 127"},
        {"an empty log",
         [&](SessionLog& log) {
             log.sent(SendResult{DriverRun{0, std::vector<TransferLogEntry>{}, {}}, {file}});
         },
         "the driver confirmed none of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakePlatform platform;
        platform.clock.set({2026, 12, 21, 5, 8, 56, 0});
        platform.files.write("OUT/714b010A.MO0", std::string(300, 'm'));
        vantry::Door caseDoor{platform.services};
        caseDoor.session = door.session;
        SessionLog log(caseDoor, platform.files.path("TOLVEX.LOG"));
        log.sessionStarted(settings);
        if (c.send) c.send(log);
        log.sessionEnded(caseDoor, "G");
        const std::string text = platform.files.read("TOLVEX.LOG");
        EXPECT_NE(text.find(prefix('?') + "nothing sent: 1 file (300 bytes) wait for node 10: " + c.why + "\r\n" +
                            prefix('+') + "done (node 10, end G, "),
                  std::string::npos)
            << text;
    }
}

TEST_F(SessionLogTest, AnUnknownCallerADriverWithoutALogAndAFailureAreSaidSo) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    settings.accountFound = 0;
    log.sessionStarted(settings);
    log.received(DriverRun{127, std::nullopt, {}, DriverStop::sysop});
    log.sessionFailed(door, "Disk Full (error 61 at location 9919): /n/DOOR.SYS: No space left on device");
    const std::string text = fake.files.read("TOLVEX.LOG");
    EXPECT_NE(text.find(prefix('?') + "session: \"Marta Klein\", no account in tolvex.dat, DOOR.SYS "),
              std::string::npos) << text;
    EXPECT_NE(text.find(prefix('?') + "rcvd: stopped by the sysop\r\n" + prefix('-') +
                        "rcvd: the driver wrote no transfer log; it ended with status 127\r\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find(prefix('!') + "failed: Disk Full (error 61 at location 9919): /n/DOOR.SYS: No space left "
                                      "on device\r\n" +
                        prefix('+') + "done (no node, error, 0 min, S/R: 0/0 (0/0 bytes))\r\n"),
              std::string::npos) << text;
}

TEST_F(SessionLogTest, AFailureBeforeTheAccountLookupStillOpensAndClosesTheSession) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    door.session.userName.clear();
    log.sessionFailed(door, "File not found (error 53 at location 10)");
    const std::string text = fake.files.read("TOLVEX.LOG");
    EXPECT_EQ(text.find(prefix('+') + "session: start-up did not finish, drop file "), 0u) << text;
    EXPECT_NE(text.find(prefix('+') + "done (no node, error,"), std::string::npos) << text;
}

TEST_F(SessionLogTest, ALogThatCannotBeWrittenIsSaidOnceOnTheConsoleAndNeverFails) {
    // The folder it names is not there.
    fake.files.plant(platform::FakeFileSystem::Operation::write, "no-such-folder/TOLVEX.LOG", ENOENT);
    SessionLog log(door, fake.files.path("no-such-folder/TOLVEX.LOG"));
    EXPECT_NO_THROW(log.sessionStarted(settings));
    EXPECT_NE(fake.console.rowText(24).find("Cannot write the log (No such file or directory), going on without it: "),
              std::string::npos)
        << fake.console.rowText(24);
    fake.console.putText(24, 1, std::string(80, ' '), 0x07);
    EXPECT_NO_THROW(log.sessionEnded(door, "G"));
    EXPECT_EQ(fake.console.rowText(24), std::string(80, ' '));  // said once only
}

TEST(SessionLogPath, TheEnvironmentNamesAnotherLogOrNone) {
    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("TOLVEX.LOG"));
    files.write("tolvex.log", "");  // found whatever its letter case
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("tolvex.log"));
    environment.set("TOLVEX_LOG", "/var/log/tolvex/node1.log");
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("/var/log/tolvex/node1.log"));
    environment.set("TOLVEX_LOG", "none");
    EXPECT_EQ(sessionLogPath(files, environment), std::nullopt);
}

// Processes share one real log: the lock that keeps their lines whole is
// the system's, so this test stays on a real folder.
TEST(SessionLogLines, NodesLoggingAtOnceLeaveOnlyWholeLinesOfTheirOwn) {
    const ScratchDirectory directory{ScratchDirectory::Unentered{}};
    const std::string path = directory.path("TOLVEX.LOG");
    constexpr int nodes = 20;
    constexpr int linesEach = 200;
    ASSERT_TRUE(platform::testing::runAtOnce(nodes, [&](int node) {
        platform::FakePlatform fake{platform::onRealFiles};
        vantry::Door door{fake.services};
        door.session.userName = "Node " + std::to_string(node) + std::string(300, 'x');
        SessionLog log(door, path);
        DoorSettings settings;
        settings.accountFound = 2;
        settings.accountNodeText = std::to_string(node);
        for (int i = 0; i < linesEach; ++i) log.sessionStarted(settings);
    }));
    std::istringstream lines(directory.read("TOLVEX.LOG"));
    std::map<std::string, int> perProcess;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << line;
        const size_t open = line.find('['), close = line.find(']');
        ASSERT_NE(close, std::string::npos) << line;
        const std::string pid = line.substr(open + 1, close - open - 1);
        ++perProcess[pid];
        // The node named inside the line is the one its process logs.
        const size_t at = line.find("\"Node ");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string node = line.substr(at + 6, line.find('x', at) - at - 6);
        EXPECT_NE(line.find(", node " + node + ", "), std::string::npos) << line;
    }
    EXPECT_EQ(count, nodes * linesEach);
    EXPECT_EQ(perProcess.size(), size_t(nodes));
    for (const auto& [pid, n] : perProcess) EXPECT_EQ(n, linesEach) << pid;
}

}  // namespace
}  // namespace tolvex
