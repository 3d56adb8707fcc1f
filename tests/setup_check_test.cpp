// tolvex --check and --queue, the real program at the sysop's prompt: what
// they report for every real BBS's node and for broken set-ups, and that the
// node's folder is exactly as it was afterwards (names, bytes and times).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <regex>
#include <tuple>

#include "tests/node_setup_for_tests.h"
#include "tests/prompt_run_for_tests.h"

namespace e2e {
namespace {

using Outcome = PromptOutcome;

// Everything under a folder: each entry's contents (or "<folder>"), mode
// and modification time.
using FolderState = std::map<std::string, std::tuple<std::string, unsigned, long, long>>;

// Takes a picture of the folder that two runs can be compared by: keys are paths relative to the
// folder, and the map keeps them sorted, so the order in which the directory is walked does not
// matter. The top folder itself is not an entry, so its own mode and time are not recorded.
FolderState stateOf(const fs::path& folder) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        // lstat describes a symbolic link itself, not what it points to. The type bits in st_mode
        // also tell a FIFO from a folder, though both get the same placeholder as contents.
        lstat(entry.path().c_str(), &st);
        // Only a regular file is read. Some tests put a FIFO in the node, and opening one to read
        // would block until a writer came.
        const std::string contents = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
        // Nanoseconds are kept beside the seconds so that a file rewritten with the same bytes,
        // even within the same second, still counts as a change.
        state[fs::relative(entry.path(), folder).string()] = {contents, unsigned(st.st_mode), long(st.st_mtim.tv_sec),
                                                              long(st.st_mtim.tv_nsec)};
    }
    return state;
}

// The door's own log and driver, whatever this machine's environment says.
Outcome runTolvex(const fs::path& folder, const std::vector<std::string>& arguments,
                  std::map<std::string, std::optional<std::string>> environment, const fs::path& errorLog) {
    // try_emplace leaves an entry the test has already given, so a test can name its own
    // TOLVEX_LOG and these are only defaults. The map is a copy, so the caller's stays as it was.
    environment.try_emplace("TOLVEX_LOG", std::nullopt);
    environment.try_emplace("DSZ", DSZ_BINARY);
    return runAtPrompt(TOLVEX_BINARY, folder, arguments, errorLog, environment);
}

// GoogleTest builds a new fixture for each test, so no node, error log or terminal is carried from
// one test to the next.
class SetUpCheck : public ::testing::Test {
protected:
    // The check in `folder`, which must come out of it untouched.
    Outcome check(const fs::path& folder, std::map<std::string, std::optional<std::string>> environment = {},
                  const std::string& config = "door.cfg", const char* tool = "--check") {
        // The picture has to be taken after the test has finished preparing the node and before
        // the program starts. The error log goes beside `folder` in the scratch directory: inside
        // it, the log would itself show up as a change, so `folder` must be a subfolder of the
        // scratch directory.
        const FolderState before = stateOf(folder);
        const Outcome outcome = runTolvex(folder, {tool, config}, environment, scratch.path() / "stderr.txt");
        // An EXPECT, so the outcome is still returned and the caller's own checks on the report
        // run too; an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(stateOf(folder), before) << "the folder changed";
        return outcome;
    }

    ScratchDirectory scratch;
    // A pseudo-terminal in place of the serial port: tests hand its slave path to the program as
    // COM1, and one test also as the console.
    Pty line;
};

// The fixtures lie two levels deep, kind and then node. Each is copied to the same two-level name
// in the scratch directory, so the originals are never what the program runs on.
TEST_F(SetUpCheck, EveryRealBbsNodeIsReadAsASessionReadsItAndLeftAsItWas) {
    const fs::path fixtures = fs::path(TOLVEX_FIXTURES_DIR) / "real-bbs";
    int nodes = 0;
    for (const auto& kind : fs::directory_iterator(fixtures)) {
        if (!kind.is_directory()) continue;
        for (const auto& fixture : fs::directory_iterator(kind.path())) {
            const std::string name = kind.path().filename().string() + "/" + fixture.path().filename().string();
            SCOPED_TRACE(name);
            // The kind's folder may already be there from an earlier fixture of the same kind;
            // create_directories accepts that.
            fs::create_directories(scratch.path() / kind.path().filename());
            scratch.copyIn(fixture.path().string(), name);
            const fs::path folder = scratch.path() / name;
            // The last two characters before the dot are the node in hex: 0A is node 10. The
            // contents are 16 bytes long, which is the total expected below. The node list written
            // next is not counted as waiting, hence "1 file".
            writeFile(folder / "input" / "TOLVEX" / "OUT" / "714b010A.PKT", "mail for node 10");
            writeFile(folder / "input" / "TOLVEX" / "OUT" / "Tvnodes.714", "node list");
            // Both ports lead to the same pseudo-terminal, so a drop file may name either one. The
            // preloaded libfaketime starts the clock at a fixed moment, whatever day the test
            // runs. AddressSanitizer by default refuses to start when another library is loaded
            // ahead of its runtime, as a preloaded one is; verify_asan_link_order=0 lifts that.
            const Outcome outcome = check(folder, {{"DRIVE_C", (folder / "input").string()},
                                                   {"COM1", line.slavePath()},
                                                   {"COM2", line.slavePath()},
                                                   {"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
                                                   {"FAKETIME", "@2026-12-20 14:40:00"},
                                                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
            EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
            EXPECT_NE(outcome.output.find("No problems: a session could run."), std::string::npos) << outcome.output;
            EXPECT_NE(outcome.output.find("Drop file:"), std::string::npos) << outcome.output;
            // The drive mapping shown resolved, to the file that was used.
            EXPECT_NE(outcome.output.find("(" + (folder / "input").string() + "/"), std::string::npos)
                << outcome.output;
            // The check stops at the opening quote because the name differs from fixture to
            // fixture; it shows that an account was found at all.
            EXPECT_NE(outcome.output.find("Account:       \""), std::string::npos) << outcome.output;
            EXPECT_NE(outcome.output.find("Waiting:       1 file, 16 bytes"), std::string::npos) << outcome.output;
            ++nodes;
        }
    }
    // Without a minimum, an emptied fixtures folder would let the test pass with nothing checked.
    EXPECT_GE(nodes, 9);
}

TEST_F(SetUpCheck, ASoundNodeIsDescribedWhatTheSessionWouldDo) {
    const fs::path node = scratch.path() / "node";
    // The caller's account is second and in lower case, while the drop file has "Marta Klein". So
    // the match must go past the first line and ignore case, and the report is expected to show
    // each spelling as its own file has it.
    prepareNode(node, "Someone Else,3\r\nmarta klein,10\r\n");
    // Two files for node 10 (0A), of 4 and 5 bytes, make the "2 files, 9 bytes" below. 010B is
    // node 11, which no account has, and 714X.TXT does not fit the name pattern, so these two must
    // come out as unclaimed, each with its own reason.
    writeFile(node / "OUT" / "714b010A.MO0", "mail");
    writeFile(node / "OUT" / "714b010A.TU1", "tick!");
    writeFile(node / "OUT" / "714b010B.MO0", "another node's");
    writeFile(node / "OUT" / "714X.TXT", "stray");
    const Outcome outcome =
        check(node, {{"DRIVE_C", node.string()}, {"COM1", line.slavePath()}, {"FAKETIME", std::nullopt}});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::string& o = outcome.output;
    EXPECT_NE(o.find("\nNo problems: a session could run.\n"), std::string::npos) << o;
    EXPECT_NE(o.find("Time left:     90 minutes"), std::string::npos) << o;
    // The path is expected twice: as the configuration writes it, with the DOS drive, and then in
    // brackets as DRIVE_C resolves it.
    EXPECT_NE(o.find("Drop file:     DOOR.SYS C:\\NODE1\\DOOR.SYS (" + (node / "NODE1" / "DOOR.SYS").string() + ")"),
              std::string::npos) << o;
    EXPECT_NE(o.find("Caller:        \"Marta Klein\""), std::string::npos) << o;
    EXPECT_NE(o.find("Line:          COM1 (" + line.slavePath() + ") at 38400 bps"), std::string::npos) << o;
    EXPECT_NE(o.find("Telnet:        no"), std::string::npos) << o;
    EXPECT_NE(o.find("Account:       \"marta klein\", node 10 (0A)"), std::string::npos) << o;
    // One string for all five lines, so they must follow each other with nothing between. The
    // order is by byte value: the capital X of 714X.TXT sorts before the small b of 714b010B.
    EXPECT_NE(o.find("Waiting:       2 files, 9 bytes (C:\\OUT\\714b010A.*)\n"
                     "Waiting file:  714b010A.MO0, 4 bytes\n"
                     "Waiting file:  714b010A.TU1, 5 bytes\n"
                     "Unclaimed:     714X.TXT: no account's name pattern takes it\n"
                     "Unclaimed:     714b010B.MO0: no account has node 11\n"),
              std::string::npos) << o;
    // A missing IN is reported but is no problem, as the exit code 0 above shows. That the tool
    // does not make the folder itself is seen by the comparison in check().
    EXPECT_NE(o.find("IN:            missing; a session makes it in "), std::string::npos) << o;
}

// Names and drop-file text reach the sysop's terminal shown, never obeyed.
TEST_F(SetUpCheck, TerminalCommandsInNamesAreShownNotObeyed) {
    // The name holds a window-title command (ESC ] up to BEL), a clear-screen command (ESC [2J)
    // and the byte 9B, which is the one-byte form of ESC [ on terminals that take 8-bit controls.
    const std::string name = "Mar\x1b]2;OWNED\x07\x1b[2J\x9bta";
    const fs::path node = scratch.path() / "node";
    prepareNode(node, "\"" + name + "\",10\r\n");
    // The drop file must carry the same name as the account, or the caller would not be found and
    // the name would not be shown from both sources.
    writeFile(node / "NODE1" / "DOOR.SYS", doorSysFor(name));
    // One hostile name is waiting for node 10, the other is for node 99 (hex 63), which has no
    // account, so both the waiting and the unclaimed lists have to print such a name.
    writeFile(node / "OUT" / "714b010A.\x1b[2J", "mail");
    writeFile(node / "OUT" / "714b0163.\x1b]2;X\x07", "stray");
    for (const char* tool : {"--check", "--queue"}) {
        SCOPED_TRACE(tool);
        const Outcome outcome =
            check(node, {{"DRIVE_C", node.string()}, {"COM1", line.slavePath()}}, "door.cfg", tool);
        // The cast matters where char is signed: a byte such as C2 would otherwise be negative and
        // count as a control character. The newline is the one control allowed.
        for (const char c : outcome.output) EXPECT_FALSE(uint8_t(c) < 0x20 && c != '\n') << int(c) << outcome.output;
        // C2 9B is the UTF-8 form of the control character 9B, which a terminal could still obey.
        EXPECT_EQ(outcome.output.find("\xC2\x9B"), std::string::npos) << outcome.output;
        // Controls appear in caret form, the letter 40 hex above the code: 1B becomes ^[ and 07
        // becomes ^G. The byte 9B is read as code page 437, where it is the cent sign, in UTF-8 C2
        // A2.
        EXPECT_NE(outcome.output.find("Mar^[]2;OWNED^G^[[2J\xC2\xA2ta"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("714b010A.^[[2J"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("714b0163.^[]2;X^G"), std::string::npos) << outcome.output;
    }
}

TEST_F(SetUpCheck, BrokenSetUpsAreToldInPlainSentencesWithExitCodeOne) {
    // `breakIt` gets a node that prepareNode has just made sound and spoils one thing in it.
    // `sentence` need only be the start of the problem's text; several stop just before a path or
    // a detail that is not compared.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        std::string sentence;
    };
    const Case cases[] = {
        {"missing drop file", [](const fs::path& node) { fs::remove(node / "NODE1" / "DOOR.SYS"); },
         "Start-up fails with \"File not found\" (error 53 at location 30): "},
        {"unknown caller", [](const fs::path& node) { writeFile(node / "tolvex.dat", "Someone Else,3\r\n"); },
         "No account in tolvex.dat has the caller's name \"Marta Klein\""},
        {"a binding that is no number",
         [](const fs::path& node) { writeFile(node / "tolvex.dat", "Someone Else,3,204x\r\nmarta klein,10\r\n"); },
         "The account \"Someone Else\" in tolvex.dat is bound to the user record \"204x\", which is no number: no "
         "caller can use it."},
        {"a drop-file record that is no number",
         [](const fs::path& node) {
             // The account is bound to record 204 here, so the record in the drop file matters.
             // The 7 replaced characters are the three digits with the line ends on both sides,
             // which keep the search from hitting 204 inside a longer number.
             writeFile(node / "tolvex.dat", "marta klein,10,204\r\n");
             std::string doorSys = doorSysFor("Marta Klein");
             doorSys.replace(doorSys.find("\r\n204\r\n"), 7, "\r\n204x\r\n");
             writeFile(node / "NODE1" / "DOOR.SYS", doorSys);
         },
         "The drop file gives the caller's user record number as \"204x\", which is no number: no account bound to "
         "a record can be the caller's."},
        {"a drop file that is a FIFO",
         [](const fs::path& node) {
             // Opening a FIFO to read waits for a writer that never comes, so the program has to
             // look at the file type first. The expected sentence contains the node's path, built
             // from this case's name: the name and that path must be changed together.
             fs::remove(node / "NODE1" / "DOOR.SYS");
             mkfifo((node / "NODE1" / "DOOR.SYS").c_str(), 0644);
         },
         "Start-up fails with \"File not found\" (error 53 at location 30): " +
             (scratch.path() / "a drop file that is a FIFO" / "NODE1" / "DOOR.SYS").string() +
             ": not a regular file."},
        {"IN that is a FIFO", [](const fs::path& node) { mkfifo((node / "IN").c_str(), 0644); },
         "IN is a FIFO, socket or device, not a folder: a session would stop with \"Cannot make the IN directory "
         "Please talk to sysop\"."},
        {"IN that is a file", [](const fs::path& node) { writeFile(node / "IN", "a file"); },
         "IN is a file, not a folder: a session would stop with \"Cannot make the IN directory Please talk to "
         "sysop\"."},
        {"no outbound folder", [](const fs::path& node) { fs::remove_all(node / "OUT"); },
         "The outbound folder C:\\OUT\\ ("},
        {"no node list", [](const fs::path& node) { fs::remove(node / "OUT" / "Tvnodes.714"); },
         "The node list C:\\OUT\\Tvnodes.714 ("},
        {"no configuration", [](const fs::path& node) { fs::remove(node / "door.cfg"); },
         "Start-up fails with \"File not found\" (error 53 at location 10): "},
        {"short configuration",
         [](const fs::path& node) { writeFile(node / "door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\n"); },
         "Start-up fails with \"Input Past End\" (error 62 at location 10): "},
        {"unknown drop file name",
         [](const fs::path& node) {
             // A complete six-line configuration in which just the drop file's name is unknown;
             // the case before it stops after two lines, so that reading runs out of input.
             writeFile(node / "door.cfg", "C:\\NODE1\\DOOR.TXT\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
         },
         "Start-up stops: Configuration error!  You must specify the path to one of the following:"},
        {"time used up",
         [](const fs::path& node) {
             std::string doorSys = doorSysFor("Marta Klein");
             // The 12 replaced characters are the time left in seconds and in minutes, 5400 and
             // 90, with their line ends; both become 0.
             doorSys.replace(doorSys.find("\r\n5400\r\n90\r\n"), 12, "\r\n0\r\n0\r\n\r\n");
             writeFile(node / "NODE1" / "DOOR.SYS", doorSys);
         },
         "The drop file leaves the caller 0 minutes: the door would end at once with \"Sorry, but your time has "
         "expired!\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, so one case's damage cannot reach the next.
        const fs::path node = scratch.path() / c.name;
        prepareNode(node, "marta klein,10\r\n");
        c.breakIt(node);
        const Outcome outcome = check(node, {{"DRIVE_C", node.string()}, {"COM1", line.slavePath()}});
        EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("Problem: " + c.sentence), std::string::npos) << outcome.output;
    }
}

TEST_F(SetUpCheck, ASerialDeviceThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    const fs::path node = scratch.path() / "node";
    prepareNode(node, "marta klein,10\r\n");
    // The path lies in the scratch directory, where nothing has made it, so opening it fails with
    // the system's "No such file or directory" on any machine.
    const std::string missing = (scratch.path() / "no-such-tty").string();
    const Outcome outcome = check(node, {{"DRIVE_C", node.string()}, {"COM1", missing}});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Problem: COM1 is " + missing + ", which cannot be opened: No such file or directory."),
              std::string::npos)
        << outcome.output;
}

// What a BBS hands over under /FD must carry a caller: a terminal, a
// socket or a pipe, and not the terminal the console is.
TEST_F(SetUpCheck, StandardStreamsThatCannotBeTheLineAreRefusedWithTheirReason) {
    const fs::path node = scratch.path() / "node";
    prepareNode(node, "marta klein,10\r\n");
    const std::map<std::string, std::optional<std::string>> environment = {{"DRIVE_C", node.string()}};
    // check() cannot pass /FD or a terminal for the standard streams, so the program is run
    // directly. This one picture of the node serves both runs and is compared at the end.
    const FolderState before = stateOf(node);
    Outcome outcome = runAtPrompt(TOLVEX_BINARY, node, {"--check", "door.cfg", "/FD"}, scratch.path() / "stderr.txt",
                                  environment);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Problem: Standard input is a device, not a terminal, socket or pipe: a session "
                                  "would end with \"Fossil driver not initialized!\"."),
              std::string::npos)
        << outcome.output;

    auto withConsole = environment;
    // The same pseudo-terminal is given as the console and, in the last argument below, as the
    // caller's line; that clash is what must be refused.
    withConsole["VANTRY_CONSOLE"] = line.slavePath();
    outcome = runAtPrompt(TOLVEX_BINARY, node, {"--check", "door.cfg", "/FD"}, scratch.path() / "stderr.txt",
                          withConsole, line.slavePath());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    // Start-up refuses it as a session's would, before it opens the line.
    EXPECT_NE(outcome.output.find("Problem: Start-up fails with \"Device unavailable\" (error 68 at location 21): "
                                  "VANTRY_CONSOLE names " + line.slavePath() +
                                  ", the caller's line itself: the sysop's console must be another terminal, or "
                                  "none.\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(stateOf(node), before);
}

// Comm type 0 with a descriptor: a session started by the BBS, which
// leaves it open, takes that descriptor; this check has none open.
TEST_F(SetUpCheck, ACommTypeZeroDescriptorIsToldAsTheBbsWouldHandItOver) {
    scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/wwiv-socket-comm-zero"), "bbs");
    const fs::path folder = scratch.path() / "bbs";
    const Outcome outcome = check(folder, {{"DRIVE_C", (folder / "input").string()}});
    EXPECT_NE(outcome.output.find("Line:          local"), std::string::npos) << outcome.output;
    // The sentence is checked in two pieces, before and after the descriptor's number, which comes
    // from the fixture.
    EXPECT_NE(outcome.output.find("Started so:    a session of the BBS that leaves descriptor "), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find(" open takes it as the caller's line (DOOR32.SYS comm type 0); without it the "
                                  "session is local, as here"),
              std::string::npos)
        << outcome.output;
}

TEST_F(SetUpCheck, ADescriptorThatIsNotOpenIsNamedByItsDropFileLine) {
    // The fixture's drop file names descriptor 5, so the expectation holds only while the program
    // is started without a descriptor 5 open. Unlike the comm type 0 above, where a missing
    // descriptor just means a local session, this one is a problem with exit code 1.
    scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/synchronet-socket"), "bbs");
    const fs::path folder = scratch.path() / "bbs";
    const Outcome outcome = check(folder, {{"DRIVE_C", (folder / "input").string()}});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Problem: DOOR32.SYS line 2 names descriptor 5, which is not open."),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("Telnet:        no"), std::string::npos) << outcome.output;
}

// Each node with its oldest file's age, its last call and its last
// collection (the node list aside), and whether it is late; each file, with
// those sent that could not be deleted marked; every file no account takes.
TEST_F(SetUpCheck, TheQueueListsEveryAccountsWaitingFilesTheUnclaimedOnesAndTheLastCollection) {
    const fs::path node = scratch.path() / "node";
    // Three accounts for three outcomes: one with nothing waiting, one with files and a history,
    // and one whose node is not a number and gets an "invalid node" line.
    prepareNode(node, "Someone Else,3\r\nmarta klein,10\r\nBroken Board,ten\r\n");
    writeFile(node / "OUT" / "714b010A.MO0", "mail");
    writeFile(node / "OUT" / "714b010A.TU1", "tick!");
    writeFile(node / "OUT" / "714b0163.MO0", "for node 99");
    writeFile(node / "OUT" / "714X.TXT", "stray");
    // Eight days and a half minute ago: older than the week a node may wait.
    const auto eightDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(8 * 24) - std::chrono::seconds(30);
    // This must come after the file is written, since writing sets the time to now. The clock is
    // not faked here: ages are measured against the real time, from which eightDaysAgo is also
    // taken.
    fs::last_write_time(node / "OUT" / "714b010A.MO0", eightDaysAgo);
    const std::string out = (node / "OUT").string();
    // Log stamps have no year; the session line gives it. Session 78 starts on 31 December 2026,
    // so its lines of 1 January belong to 2027. Its only sent file is the node list, so node 10
    // was last called on 31 December but last collected on the 20th. The failed sending for node 3
    // counts as neither, leaving "never" for both.
    writeFile(node / "TOLVEX.LOG",
              "+ 20 Dec 03:15:00 [77] session: \"marta klein\", node 10, DOOR.SYS /n/DOOR.SYS, line local, year 2026\r\n"
              "+ 20 Dec 03:15:10 [77] sent: /srv/OUT/714b010A.SU0 (10, 10 CPS, node 10)\r\n"
              "+ 31 Dec 23:59:00 [78] session: \"marta klein\", node 10, DOOR.SYS /n/DOOR.SYS, line local, year 2026\r\n"
              "+ 01 Jan 00:00:01 [78] sent: /srv/OUT/Tvnodes.714 (10, 10 CPS, node 10)\r\n"
              "? 01 Jan 00:00:02 [78] not deleted: " + out + "/714b010A.TU1 (sent, but it cannot be deleted; offered "
              "again, node 10)\r\n"
              "? 01 Jan 00:10:00 [79] sent failed: /srv/OUT/714b0103.MO0 (0, error, node 3)\r\n");
    const Outcome outcome = check(node, {{"DRIVE_C", node.string()}}, "door.cfg", "--queue");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    // regex_match takes the whole output, so an extra or missing line fails. Minutes are 0[01]
    // because a slow run may cross a minute: the old file starts at 8 days and 30 seconds, shown
    // as 8d00h00m, and becomes 8d00h01m half a minute later. Node 10 is late through that one
    // file, though its other file is new.
    const std::regex expected(
        "# node NUMBER hex HEX files COUNT bytes BYTES oldest AGE called WHEN collected WHEN late YES-NO account NAME\n"
        "# file NAME node NUMBER bytes BYTES age AGE \\[not-deleted WHEN\\]\n"
        "node 3 hex 03 files 0 bytes 0 oldest - called never collected never late no account \"Someone Else\"\n"
        "node 10 hex 0A files 2 bytes 9 oldest 8d00h0[01]m called 2026-12-31 23:59 collected 2026-12-20 03:15 late "
        "yes account \"marta klein\"\n"
        "file 714b010A.MO0 node 10 bytes 4 age 8d00h0[01]m\n"
        "file 714b010A.TU1 node 10 bytes 5 age 0d00h0[01]m not-deleted 2027-01-01 00:00\n"
        "invalid node \"ten\" account \"Broken Board\"\n"
        "unclaimed 714X.TXT bytes 5 age 0d00h0[01]m node - path " + out + "/714X.TXT\n"
        "unclaimed 714b0163.MO0 bytes 11 age 0d00h0[01]m node 99 path " + out + "/714b0163.MO0\n"
        "nodelist present " + out + "/Tvnodes.714\n");
    EXPECT_TRUE(std::regex_match(outcome.output, expected)) << outcome.output;
}

// A log that is no regular file is not read, and nothing waits on it.
TEST_F(SetUpCheck, TheToolsReadOnlyARegularLog) {
    const fs::path node = scratch.path() / "node";
    prepareNode(node, "marta klein,10\r\n");
    // An ASSERT, since without the FIFO the first round would merely test a node that has no log.
    ASSERT_EQ(mkfifo((node / "TOLVEX.LOG").c_str(), 0644), 0);
    // With no TOLVEX_LOG the node's own TOLVEX.LOG is used, here the FIFO, which would block a
    // reader. The two devices never reach an end of file: reading them gives zero bytes for ever.
    for (const std::optional<std::string>& log : {std::optional<std::string>(), std::optional<std::string>("/dev/zero"),
                                                std::optional<std::string>("/dev/full")}) {
        for (const char* tool : {"--queue", "--check", "--stats"}) {
            SCOPED_TRACE(std::string(tool) + " " + log.value_or("a FIFO"));
            const Outcome outcome = check(node, {{"DRIVE_C", node.string()}, {"TOLVEX_LOG", log}}, "door.cfg", tool);
            // What is tested is that the tool finishes and says something; the exit code is left
            // open.
            EXPECT_NE(outcome.output, "") << "no report";
        }
    }
}

// The guide's test recipe with the example files, DOOR.SYS and DOOR32.SYS
// alike: the node folder and the outbound folder the examples name are
// made in a scratch folder standing for /srv/bbs.
TEST_F(SetUpCheck, TheExampleDropFilesPassTheGuidesRecipe) {
    const fs::path examples = fs::path(TOLVEX_SOURCE_DIR) / "examples";
    for (const char* dropFile : {"DOOR.SYS", "DOOR32.SYS"}) {
        SCOPED_TRACE(dropFile);
        const fs::path bbs = scratch.path() / dropFile;
        const fs::path node = bbs / "node1";
        fs::create_directories(node);
        // Both drop files are put in the node in both rounds; the configuration alone decides
        // which is read.
        for (const char* name : {"tolvex.dat", "DOOR.SYS", "DOOR32.SYS"}) fs::copy_file(examples / name, node / name);
        std::string config = readFile(examples / "tolvex.cfg");
        // Replaces every "/srv/bbs", 8 characters, with the scratch folder. The search starts
        // again from the beginning each time, so it ends only because the scratch path does not
        // itself contain "/srv/bbs".
        for (size_t at; (at = config.find("/srv/bbs")) != std::string::npos;) config.replace(at, 8, bbs.string());
        // Only the first DOOR.SYS is changed. The scratch path already put into the text ends in
        // DOOR32.SYS in this round, which does not contain "DOOR.SYS", so the search finds the
        // configuration's own file name.
        if (std::string(dropFile) == "DOOR32.SYS") config.replace(config.find("DOOR.SYS"), 8, "DOOR32.SYS");
        writeFile(node / "tolvex.cfg", config);
        writeFile(bbs / "out" / "714b010A.TST", "test\n");
        writeFile(bbs / "out" / "Tvnodes.714", "714:1/10 Marta's Board\n");
        // No DRIVE_C is needed, as the example's folders are plain paths and not DOS ones. The
        // file of "test" and a newline gives the 5 bytes expected below.
        const Outcome outcome = check(node, {{"COM1", line.slavePath()}}, "tolvex.cfg");
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("No problems: a session could run."), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("Account:       \"Marta Klein\", node 10 (0A)"), std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("Line:          COM1 (" + line.slavePath() + ") at 38400 bps"),
                  std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("Time left:     90 minutes"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("Waiting:       1 file, 5 bytes"), std::string::npos) << outcome.output;
    }
}

TEST_F(SetUpCheck, OnlyAsTheFirstWordWithAPathAfterItAreTheyTools) {
    // Alone, --check is a configuration path like any other: start-up
    // reports the missing file as ever.
    const fs::path node = scratch.path() / "node";
    fs::create_directories(node);
    // Run through runTolvex and not check(), because a failed start-up writes VANTRY.ERR into the
    // folder, which check() would report as a change. The exit code 0 together with that file
    // tells an ordinary failed start from the tool, which would end with 1 on a problem.
    const Outcome outcome = runTolvex(node, {"--check"}, {}, scratch.path() / "stderr.txt");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(fs::exists(node / "VANTRY.ERR"));
}

}  // namespace
}  // namespace e2e
