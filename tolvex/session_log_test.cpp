/*
 * Drives the session log through its public calls on fake services and reads back the text it
 * wrote. The clock stands still and the process id is fixed, so whole lines can be compared byte
 * for byte, down to the line end. The cases cover ordinary sessions, the reasons a transfer failed
 * or never ran, sessions that broke off early, a log that cannot be written and the choice of the
 * log's path. The last test leaves the fake files and has several processes append to one real
 * log.
 */
#include "tolvex/session_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Holds a door with a caller, a drop file and a serial line, and the settings of an account found
// for node 10. Tests change what they need before the log is started.
class SessionLogTest : public ::testing::Test {
protected:
    SessionLogTest() {
        fake.clock.set({2026, 12, 21, 5, 8, 56, 0});
        door.session.userName = "Marta Klein";
        door.session.dropFileKind = vantry::DropFileKind::doorSys;
        door.session.dropFilePath = fake.files.path("NODE1/DOOR.SYS");
        door.session.comPort = 1;
        door.session.baudRate = "38400";
        // Gives COM1 a device, so that the session line can describe the line as "COM1 (/dev/null)
        // at 38400 bps".
        fake.environment.set("COM1", "/dev/null");
    }

    // The log without its session line.
    std::string afterTheStart() {
        // Cuts after the first line end, so it works only when the session line is the first in
        // the log.
        const std::string text = fake.files.read("TOLVEX.LOG");
        return text.substr(text.find("\r\n") + 2);
    }

    // The front of a line as the still clock stamps it. Lines timed by the driver need lineAt
    // instead.
    std::string prefix(char level) const {
        return std::string(1, level) + " 21 Dec 05:08:56 [" + std::to_string(fake.environment.process) + "] ";
    }

    // The values are given by position, so a change in the order of TransferLogEntry's fields has
    // to be followed here. The start and end times are not given, so such a record is logged at
    // the clock's time.
    static TransferLogEntry entry(char status, int64_t bytes, int64_t cps, const std::string& path,
                                  const std::string& sentName = "") {
        return TransferLogEntry{status, bytes, 38400, cps, 0, 0, 1024, path, 0, sentName};
    }

    // The fake has to stay declared before the door: members are built in this order, and the door
    // is made from the fake's services.
    platform::FakePlatform fake;
    vantry::Door door{fake.services};
    DoorSettings settings{.networkId = "714", .accountNodeText = "10", .accountFound = true};
};

TEST_F(SessionLogTest, ASessionLogsItsStartEachFileBothWaysWhatWasKeptAndItsEnd) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    // Two files went whole, the second stored under another name than the sender's, and the third
    // was cut off. The closing line must therefore count 2 files and 71000 bytes, without the 4096
    // of the third.
    DriverRun received{1, std::vector<TransferLogEntry>{entry('Z', 70000, 3500, "/n/in/caller1.pkt"),
                                                       entry('Z', 1000, 3500, "/n/in/CALLER2.ZIP.0", "CALLER2.ZIP"),
                                                       entry('L', 4096, 0, "/n/in/BIG.ZIP")},
                       {"rz: garbage"}};
    log.received(received);
    // One file each of sent, failed and refused. The second list holds the files kept, and it
    // gives the "kept" line after the driver's status.
    SendResult sent{DriverRun{1, std::vector<TransferLogEntry>{entry('Z', 2000000, 40000, "/n/OUT/714b010A.MO0"),
                                                                entry('E', 0, 0, "/n/OUT/714b010A.TU1"),
                                                                entry('s', 0, 0, "/n/OUT/Tvnodes.714")},
                               {}},
                     {"/n/OUT/714b010A.TU1"}};
    sent.offered = {"/n/OUT/714b010A.MO0", "/n/OUT/714b010A.TU1"};
    log.sent(sent);
    door.session.minutesUsed = 3;
    log.sessionEnded(door, vantry::SessionEnd::logOff);

    // The whole log is compared, so an extra line, a missing one or a changed order fails the
    // test.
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

// The driver's times, in milliseconds since 1970, of moments on the fake
// clock's day (its time of day has no zone).
int64_t msAt(int hour, int minute, int second, int millisecond = 0) {
    using namespace std::chrono;
    // Midnight of the day the fixture's clock is set to; the time of day is added to it below.
    const auto day = sys_days{year{2026} / 12 / 21};
    // For 5:01:05 this adds 301 minutes, or 18065 seconds, which makes 18065000 milliseconds after
    // midnight.
    return duration_cast<milliseconds>(day.time_since_epoch()).count() +
           ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
}

TransferLogEntry timed(TransferLogEntry e, int64_t beganMs, int64_t endedMs) {
    e.beganMs = beganMs;
    e.endedMs = endedMs;
    return e;
}

// Like the fixture's prefix, but with a time of its own, for lines stamped with the end of a
// transfer. It counts on a new fake environment having the same process id as the fixture's.
std::string lineAt(const std::string& time, char level, const std::string& event) {
    const long process = platform::FakeEnvironment().process;
    return std::string(1, level) + " 21 Dec " + time + " [" + std::to_string(process) + "] " + event + "\r\n";
}

// Each file's line is of the moment the file's own transfer ended, and the
// lines come in the order the files began, whatever the order of the
// driver's records; a line of a record without times is of the moment now.
TEST_F(SessionLogTest, EachFileIsLoggedAtItsOwnEndInTheOrderTheFilesWent) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    DriverRun received;
    // The records stand in reverse on purpose: second.pkt began at 5:01:08 and first.pkt at
    // 5:01:03.5, so the log must turn them round.
    received.log = {timed(entry('Z', 900, 450, "/n/in/second.pkt"), msAt(5, 1, 8), msAt(5, 1, 10)),
                    timed(entry('Z', 7000, 3500, "/n/in/first.pkt"), msAt(5, 1, 3, 500), msAt(5, 1, 5))};
    log.received(received);
    SendResult sent;
    sent.offered = {"/n/OUT/714b010A.MO0", "/n/OUT/714b010A.TU1"};
    // Resumed at byte 2000, which adds ", resumed at 2000" to the line of a file that went whole.
    TransferLogEntry resumed = timed(entry('Z', 5000, 1000, "/n/OUT/714b010A.TU1"), msAt(5, 7, 1), msAt(5, 7, 4));
    resumed.resumedFrom = 2000;
    // The last record has no times, so this list is not sorted and stays as given, and that file's
    // line takes the clock's 05:08:56. The first ends at 5:07:00.999 and is stamped 05:07:00: the
    // milliseconds are cut off, not rounded.
    sent.run.log = {timed(entry('Z', 1000, 500, "/n/OUT/714b010A.MO0"), msAt(5, 6, 58), msAt(5, 7, 0, 999)), resumed,
                    entry('Z', 60, 60, "/n/OUT/Tvnodes.714")};
    log.sent(sent);
    EXPECT_EQ(afterTheStart(),
              lineAt("05:01:05", '+', "rcvd: /n/in/first.pkt (7000, 3500 CPS, node 10)") +
                  lineAt("05:01:10", '+', "rcvd: /n/in/second.pkt (900, 450 CPS, node 10)") +
                  lineAt("05:07:00", '+', "sent: /n/OUT/714b010A.MO0 (1000, 500 CPS, node 10)") +
                  lineAt("05:07:04", '+', "sent: /n/OUT/714b010A.TU1 (5000, 1000 CPS, node 10, resumed at 2000)") +
                  lineAt("05:08:56", '+', "sent: /n/OUT/Tvnodes.714 (60, 60 CPS, node 10)"));
}

// A file cut off tells the bytes that had moved and why it stopped: the
// line, the door's own stop, or the driver's reason.
TEST_F(SessionLogTest, AFileCutOffTellsTheBytesThatMovedAndWhy) {
    // Makes a failed record with the driver's own word for the reason. The plain entry with status
    // 'E' has no word and is told as "error".
    const auto failed = [](int64_t bytes, const std::string& path, const std::string& reason) {
        TransferLogEntry e = entry('E', bytes, 0, path);
        e.reason = reason;
        return e;
    };
    // The same word can read differently by who stopped the driver: "stopped" names the sysop, the
    // stall, or nobody when the door did not stop it.
    const struct {
        DriverStop stop;
        TransferLogEntry e;
        std::string says;
    } cases[] = {
        {DriverStop::none, entry('L', 2850000, 0, "/n/OUT/a"), "(2850000, lost carrier, node 10)"},
        {DriverStop::none, failed(2850000, "/n/OUT/a", "carrier"), "(2850000, lost carrier, node 10)"},
        {DriverStop::sysop, failed(2850000, "/n/OUT/a", "stopped"), "(2850000, stopped by the sysop, node 10)"},
        {DriverStop::stalled, failed(4096, "/n/OUT/b", "stopped"), "(4096, stopped, a minute without progress, node 10)"},
        {DriverStop::none, failed(4096, "/n/OUT/b", "stopped"), "(4096, stopped, node 10)"},
        {DriverStop::none, failed(123, "/n/OUT/c", "cancelled"), "(123, cancelled by the caller, node 10)"},
        // The caller's cancel that answers the door's own stop is the stop.
        {DriverStop::sysop, failed(123, "/n/OUT/c", "cancelled"), "(123, stopped by the sysop, node 10)"},
        {DriverStop::stalled, failed(123, "/n/OUT/c", "cancelled"), "(123, stopped, a minute without progress, node 10)"},
        {DriverStop::none, entry('E', 0, 0, "/n/OUT/d"), "(0, error, node 10)"},
    };
    for (const auto& c : cases) {
        // The log is appended to, so the old one has to go, or a line from an earlier case could
        // satisfy this one.
        fake.files.remove("TOLVEX.LOG");
        SessionLog log(door, fake.files.path("TOLVEX.LOG"));
        log.sessionStarted(settings);
        SendResult sent;
        sent.offered = {c.e.path};
        sent.run.log = {c.e};
        sent.run.stoppedBy = c.stop;
        log.sent(sent);
        const std::string text = fake.files.read("TOLVEX.LOG");
        // The line end is part of the text looked for, so nothing may follow the reason.
        EXPECT_NE(text.find(prefix('?') + "sent failed: " + c.e.path + " " + c.says + "\r\n"), std::string::npos)
            << text;
    }
}

// Every outbound file has its story: queued, then sent and deleted, kept,
// or sent and not deleted.
TEST_F(SessionLogTest, EachOutboundFileIsQueuedAndThenDeletedKeptOrNotDeleted) {
    settings.outboundDir = "OUT";
    // The two files have different lengths, 4 and 5 bytes, so the queue lines below show that each
    // size belongs to its own file.
    fake.files.write("OUT/714b010A.MO0", "mail");
    fake.files.write("OUT/714b010A.TU1", "tick!");
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    // The log is given what the real search finds, and the checks below rely on its order, with
    // the 4-byte file first.
    const std::vector<std::string> waiting = waitingFiles(fake.files, settings, 10);
    ASSERT_EQ(waiting.size(), 2u);
    log.queued(waiting);
    // The second list names the file that was kept. Nothing is deleted from the fake folder here;
    // the log just tells what the outcome says.
    SendResult outcome{DriverRun{0, std::vector<TransferLogEntry>{entry('Z', 4, 4, waiting[0])}, {}}, {waiting[1]}};
    outcome.deleted = {waiting[0]};
    log.sent(outcome);
    log.sessionEnded(door, vantry::SessionEnd::logOff);
    const std::string text = fake.files.read("TOLVEX.LOG");
    EXPECT_NE(text.find(prefix('+') + "queued: " + waiting[0] + " (4 bytes, node 10)\r\n" + prefix('+') + "queued: " +
                        waiting[1] + " (5 bytes, node 10)\r\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find(prefix('-') + "kept: " + waiting[1] + " (not confirmed sent, node 10)\r\n" + prefix('+') +
                        "deleted: " + waiting[0] + " (sent, node 10)\r\n"),
              std::string::npos) << text;
    // One deleted file is enough to keep the warning away, even though both files still lie in the
    // folder at the end.
    EXPECT_EQ(text.find("nothing sent"), std::string::npos) << text;
}

// A session that ends with the node's files waiting and none of them sent
// says so, and why, in one warning before its closing line.
TEST_F(SessionLogTest, ASessionThatSendsNoneOfTheWaitingFilesSaysWhy) {
    settings.outboundDir = "OUT";
    // Only the name in the records. The file that is found waiting is written anew in each case's
    // own platform below.
    const std::string file = fake.files.path("OUT/714b010A.MO0");
    const struct Case {
        const char* what;
        // When empty no send is reported at all, and the log has to fall back on its own reason.
        std::function<void(SessionLog&)> send;  // the send phase, or nothing
        const char* why;
    } cases[] = {
        {"no send phase", nullptr, "the session ended before its send phase"},
        {"the caller's key", [](SessionLog& log) { log.sendNotRun("the caller stopped the send countdown"); },
         "the caller stopped the send countdown"},
        {"refused",
         [&](SessionLog& log) {
             // Every entry is refused, so the reason is the caller's refusal although the driver
             // ended with status 0.
             log.sent(SendResult{DriverRun{0, std::vector<TransferLogEntry>{entry('s', 0, 0, file)}, {}}, {file}});
         },
         "the caller refused them"},
        {"a lost line",
         [&](SessionLog& log) {
             // The status is 1 as well, but the lost line is the better reason and has to win over
             // it.
             log.sent(SendResult{DriverRun{1, std::vector<TransferLogEntry>{entry('L', 100, 0, file)}, {}}, {file}});
         },
         "the line was lost"},
        {"the sysop's key",
         [&](SessionLog& log) {
             // There is no log and the status is 143, yet the stop has to be named, since it is
             // tested first.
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
             // With no stop to explain the missing log, the reason gives the driver's status, here
             // 127.
             log.sent(SendResult{DriverRun{127, std::nullopt, {}}, {file}});
         },
         "the driver wrote no transfer log; it ended with status 127"},
        {"an empty log",
         [&](SessionLog& log) {
             // An empty log is not a missing one. It must not be told as a refusal either, though
             // no entry contradicts that.
             log.sent(SendResult{DriverRun{0, std::vector<TransferLogEntry>{}, {}}, {file}});
         },
         "the driver confirmed none of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new platform and a new door, so neither the log nor the files of
        // another case can show through.
        platform::FakePlatform platform;
        platform.clock.set({2026, 12, 21, 5, 8, 56, 0});
        // One file of 300 bytes, the figures the warning must give as "1 file (300 bytes)".
        platform.files.write("OUT/714b010A.MO0", std::string(300, 'm'));
        vantry::Door caseDoor{platform.services};
        caseDoor.session = door.session;
        SessionLog log(caseDoor, platform.files.path("TOLVEX.LOG"));
        log.sessionStarted(settings);
        if (c.send) c.send(log);
        log.sessionEnded(caseDoor, vantry::SessionEnd::logOff);
        const std::string text = platform.files.read("TOLVEX.LOG");
        // The warning and the closing line are looked for as one text, which shows that nothing
        // stands between them.
        EXPECT_NE(text.find(prefix('?') + "nothing sent: 1 file (300 bytes) wait for node 10: " + c.why + "\r\n" +
                            prefix('+') + "done (node 10, end G, "),
                  std::string::npos)
            << text;
    }
}

TEST_F(SessionLogTest, AnEmptyQueueIsAnOrdinaryEventAndAFileNoLogCanNameSafelyIsSaidKept) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    log.sessionStarted(settings);
    // An empty queue must still give a line of its own, at the level of an ordinary event.
    log.queued({});
    SendResult nothing;
    // A file is sent here but stands on none of the outcome's lists, so it gets its "sent" line
    // and no word of being deleted or kept.
    nothing.run.log = {entry('Z', 60, 60, "/n/OUT/Tvnodes.714")};
    log.sent(nothing);
    SendResult forger;
    forger.offered = {"/n/OUT/714b010A.%42IG"};
    forger.keptForItsName = forger.offered;
    // A log without entries, where a missing log would add a line about the driver to the expected
    // text.
    forger.run.log = std::vector<TransferLogEntry>{};
    log.sent(forger);
    // The file name is expected with its percent sign as it stands, in a warning and not as a
    // plain detail.
    EXPECT_EQ(afterTheStart(),
              prefix('+') + "queue: nothing waits for node 10\r\n" + prefix('+') +
                  "sent: /n/OUT/Tvnodes.714 (60, 60 CPS, node 10)\r\n" + prefix('?') +
                  "kept: /n/OUT/714b010A.%42IG (its name could forge a record in the driver's log, so it is never "
                  "deleted; node 10)\r\n");
}

TEST_F(SessionLogTest, AnUnknownCallerADriverWithoutALogAndAFailureAreSaidSo) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    // Without an account the session line is a warning, and later lines say "no node" although the
    // settings still hold the text "10".
    settings.accountFound = false;
    log.sessionStarted(settings);
    // The run was stopped by the sysop and left no log, so two lines are expected, the stop before
    // the status.
    log.received(DriverRun{127, std::nullopt, {}, DriverStop::sysop});
    log.sessionFailed(door, "Disk Full (error 61 at location 9919): /n/DOOR.SYS: No space left on device");
    const std::string text = fake.files.read("TOLVEX.LOG");
    EXPECT_NE(text.find(prefix('?') + "session: \"Marta Klein\", no account in tolvex.dat, DOOR.SYS "),
              std::string::npos) << text;
    EXPECT_NE(text.find(prefix('?') + "rcvd: stopped by the sysop\r\n" + prefix('-') +
                        "rcvd: the driver wrote no transfer log; it ended with status 127\r\n"),
              std::string::npos) << text;
    // The failure comes before the closing line, and the closing says "error" where an ordinary
    // end gives its letter.
    EXPECT_NE(text.find(prefix('!') + "failed: Disk Full (error 61 at location 9919): /n/DOOR.SYS: No space left "
                                      "on device\r\n" +
                        prefix('+') + "done (no node, error, 0 min, S/R: 0/0 (0/0 bytes))\r\n"),
              std::string::npos) << text;
}

TEST_F(SessionLogTest, AFailureBeforeTheAccountLookupStillOpensAndClosesTheSession) {
    SessionLog log(door, fake.files.path("TOLVEX.LOG"));
    door.session.userName.clear();
    // The session fails without a sessionStarted call, so the log has to write the opening line by
    // itself.
    log.sessionFailed(door, "File not found (error 53 at location 10)");
    const std::string text = fake.files.read("TOLVEX.LOG");
    // Found at position 0, so the substitute opening is the very first thing in the log. With no
    // user name it speaks of the start-up, not of the account lookup.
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
    // Blanks the row, so that a second notice would be seen.
    fake.console.putText(24, 1, std::string(80, ' '), 0x07);
    // This call would write a closing line, but the log has already given up and must neither
    // throw nor touch the row.
    EXPECT_NO_THROW(log.sessionEnded(door, vantry::SessionEnd::logOff));
    EXPECT_EQ(fake.console.rowText(24), std::string(80, ' '));  // said once only
}

TEST(SessionLogPath, TheEnvironmentNamesAnotherLogOrNone) {
    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("TOLVEX.LOG"));
    // With a file of that name in small letters the path must be the existing file's, or a second
    // log would be begun beside it on a system that tells the cases apart.
    files.write("tolvex.log", "");  // found whatever its letter case
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("tolvex.log"));
    environment.set("TOLVEX_LOG", "/var/log/tolvex/node1.log");
    EXPECT_EQ(sessionLogPath(files, environment), std::optional<std::string>("/var/log/tolvex/node1.log"));
    // The word "none" gives no path at all, which is how the log is turned off; it is not taken as
    // a file name.
    environment.set("TOLVEX_LOG", "none");
    EXPECT_EQ(sessionLogPath(files, environment), std::nullopt);
}

// Processes share one real log: the lock that keeps their lines whole is
// the system's, so this test stays on a real folder.
TEST(SessionLogLines, NodesLoggingAtOnceLeaveOnlyWholeLinesOfTheirOwn) {
    const ScratchDirectory directory{ScratchDirectory::Unentered{}};
    const std::string path = directory.path("TOLVEX.LOG");
    // Twenty processes with 200 lines each make 4000 lines, the total checked at the end.
    constexpr int nodes = 20;
    constexpr int linesEach = 200;
    ASSERT_TRUE(platform::testing::runAtOnce(nodes, [&](int node) {
        platform::FakePlatformOnRealFiles fake;
        vantry::Door door{fake.services};
        // The x's make each line long, so that a write cut in two would be likelier to show. They
        // also mark where the node's number ends when the line is taken apart below.
        door.session.userName = "Node " + std::to_string(node) + std::string(300, 'x');
        SessionLog log(door, path);
        const DoorSettings settings{.accountNodeText = std::to_string(node), .accountFound = true};
        // A session start is a handy long line that names the node twice, in the caller's name and
        // as the account's node.
        for (int i = 0; i < linesEach; ++i) log.sessionStarted(settings);
    }));
    std::istringstream lines(directory.read("TOLVEX.LOG"));
    std::map<std::string, int> perProcess;
    int count = 0;
    // getline splits at the line feed and takes it away, so a whole line must still end with its
    // carriage return.
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << line;
        const size_t open = line.find('['), close = line.find(']');
        ASSERT_NE(close, std::string::npos) << line;
        // The process id stands between the brackets of the stamp, and the lines are counted by
        // it.
        const std::string pid = line.substr(open + 1, close - open - 1);
        ++perProcess[pid];
        // The node named inside the line is the one its process logs.
        const size_t at = line.find("\"Node ");
        ASSERT_NE(at, std::string::npos) << line;
        // Six characters are passed over, the quote and "Node ", and the text up to the first x is
        // taken: "Node 7xxx gives 7.
        const std::string node = line.substr(at + 6, line.find('x', at) - at - 6);
        // The node after the name must be the same one. Two lines run together would pair one
        // process's name with another's node.
        EXPECT_NE(line.find(", node " + node + ", "), std::string::npos) << line;
    }
    EXPECT_EQ(count, nodes * linesEach);
    // Twenty different ids show that the lines did come from separate processes, so the lock
    // between processes was put to use.
    EXPECT_EQ(perProcess.size(), size_t(nodes));
    // The total could be right with one process short and another over, so each one's count is
    // checked as well.
    for (const auto& [pid, n] : perProcess) EXPECT_EQ(n, linesEach) << pid;
}

}  // namespace
}  // namespace tolvex
