/*
 * Runs whole door sessions on fakes of the machine, with real files in a scratch folder, and
 * checks exit code, screen text and driver commands. A Script pairs keys with the text each must
 * wait for; ScriptedTerminal and ScriptedLine look for that text whenever something is written or
 * sent. The fixture lays out the configuration, drop file and account file of a caller who gets
 * both transfers, and each test alters what it is about. Tests with a table build a new platform
 * and door for each case but share the folder, so files from one case are still there for the
 * next.
 */
#include "tolvex/door_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"
#include "session/door.h"
#include "vantry/error_report.h"

namespace tolvex {
namespace {

// Keys typed at the console once a text has appeared on either screen: the
// door's prompts come in an order, so each step waits for the one before.
struct Script {
    struct Step {
        std::string seen;
        std::string keys;
    };
    std::vector<Step> steps;
    size_t next = 0;
};

// Keeps references to the script and to the line's sent text, so both have to outlive it;
// ScriptedPlatform declares them ahead of it for that reason.
class ScriptedTerminal : public platform::FakeTerminal {
public:
    ScriptedTerminal(platform::FakeClock& clock, Script& script, const std::string& lineSent)
        : FakeTerminal(clock), script_(script), lineSent_(lineSent) {}

    void write(std::string_view bytes) override {
        // The base class goes first, because react searches `written` and must find these bytes
        // there.
        FakeTerminal::write(bytes);
        react();
    }
    // The line's output is seen too, once the door has sent it.
    void react() {
        while (script_.next < script_.steps.size()) {
            const Script::Step& step = script_.steps[script_.next];
            // The search covers everything since the last match, not just the latest write, so a
            // prompt written in several pieces is found once its last piece has come.
            if (written.find(step.seen, seenUpTo_) == std::string::npos &&
                lineSent_.find(step.seen, lineSeenUpTo_) == std::string::npos) {
                return;
            }
            // Both marks move to the end whichever text matched, so the next step needs output
            // that comes later: a key for the menu waits for a menu shown after the countdown.
            seenUpTo_ = written.size();
            lineSeenUpTo_ = lineSent_.size();
            type(step.keys, 500);
            ++script_.next;
        }
    }

private:
    Script& script_;
    const std::string& lineSent_;
    size_t seenUpTo_ = 0;
    size_t lineSeenUpTo_ = 0;
};

class ScriptedLine : public platform::FakeLine {
public:
    using FakeLine::FakeLine;
    void sendText(std::string_view text) override {
        FakeLine::sendText(text);
        // Text sent before a terminal is attached is passed on but answers no step.
        if (terminal) terminal->react();
    }
    ScriptedTerminal* terminal = nullptr;
};

// The real console, drop files and framework on fakes of the machine.
struct ScriptedPlatform {
    // Members are built in the order declared: clock and script come before what is built from
    // them, and services, which takes nearly all the others, comes last.
    platform::FakeClock clock;
    Script script;
    ScriptedLine line{clock};
    ScriptedTerminal terminal{clock, script, line.sent};
    platform::Console console{&terminal};
    platform::FakeDos dos;
    platform::FakeRunner runner{clock};
    platform::FakeWaiter waiter{clock, line, terminal};
    platform::RealFileSystem files;
    platform::RealEnvironment environment;
    platform::Services services{clock, line, console, dos, runner, waiter, files, environment};
    // Line and terminal need each other. The terminal is built with line.sent, so the line has to
    // exist first and gets its pointer only here.
    ScriptedPlatform() { line.terminal = &terminal; }
};

std::string doorSys(const std::string& port, const std::string& rate, const std::string& name,
                    const std::string& record = "7") {
    const std::vector<std::string> lines = {port, rate, "8", "1", "38400", "Y", "N", "N", "N", name, "Duluth, MN",
                                            "218-555-0177", "218-555-0177", "SECRET", "60", "12", "03/12/94",
                                            "5400", "90", "NG", "25", "N", "", "", "", record, "Z", "0", "0", "0",
                                            "0", ""};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class DoorFlowTest : public ::testing::Test {
protected:
    DoorFlowTest() {
        folder.setEnvironment("DSZ", "dsz-under-test");
        folder.setEnvironment("DRIVE_C", folder.path().string());
        fake.clock.set({2026, 12, 20, 10, 0, 5, 0});
        folder.write("door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
        writeDropFile("COM1:", "38400");
        // Two records fit the caller once case is ignored, and their numbers differ, so the node
        // number tells which was used: 10 for the first, 11 for the second.
        folder.write("tolvex.dat", "Someone Else,3\r\n\"marta KLEIN\",10\r\nMarta Klein,11\r\n");
        folder.write("OUT/Tvnodes.714", "nodes");
        door.commandLine = "DOOR.CFG";
    }

    void writeDropFile(const std::string& port, const std::string& rate) {
        folder.write("NODE1/DOOR.SYS", doorSys(port, rate, "Marta Klein"));
    }
    void answer(std::vector<Script::Step> steps) { fake.script.steps = std::move(steps); }

    // runDoor ends through the session end instead of returning, and runEntry gives that end as an
    // exit code: in these tests 62 after a logoff and 0 when the caller goes back to the BBS.
    int run() {
        return vantry::runEntry(door, [&] { runDoor(door); });
    }
    bool shown(const std::string& text) const {
        return fake.terminal.written.find(text) != std::string::npos;
    }
    // The driver commands run, by their command word (rz or sz).
    std::vector<std::string> transfers() const {
        std::vector<std::string> words;
        // The arguments are the driver, "port", the port number and then the command word, hence
        // index 3. A shorter command gives "?" and fails the comparison instead of reading past
        // the end.
        for (const auto& argv : fake.runner.commands) words.push_back(argv.size() > 3 ? argv[3] : "?");
        return words;
    }

    // Declared first, so the folder is there before the platform and door and is removed after
    // them. The door in turn follows the platform whose services it is built from.
    platform::testing::ScratchDirectory folder;
    ScriptedPlatform fake;
    vantry::Door door{fake.services};
};

// A countdown that runs out starts its transfer; a key during it skips the transfer and brings the
// menu. There C, or another key such as z, goes on with the session, Q goes back to the BBS and L
// logs off.
TEST_F(DoorFlowTest, EveryPathThroughTheCountdownsAndMenus) {
    const std::string receiveCountdown = "Ready to recive your file(s) in 3 sec.";
    const std::string sendCountdown = "Ready to Send your file(s) in 3 sec.";
    const std::string menu = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";
    // Code 62 comes from a finished session and from L alike, so `done` tells them apart by the
    // closing text. In "send aborted, quit" no key meets the receive countdown, so rz runs; x then
    // skips the send and Q gives code 0 without that text.
    const struct Case {
        const char* what;
        std::vector<Script::Step> keys;
        std::vector<std::string> transfers;
        bool done;
        int exitCode;
    } cases[] = {
        {"no key: both transfers and a logoff", {}, {"rz", "sz"}, true, 62},
        {"receive aborted, continue", {{receiveCountdown, "x"}, {menu, "C"}}, {"sz"}, true, 62},
        {"receive aborted, another key continues", {{receiveCountdown, "x"}, {menu, "z"}}, {"sz"}, true, 62},
        {"receive aborted, quit", {{receiveCountdown, "x"}, {menu, "q"}}, {}, false, 0},
        {"receive aborted, log out", {{receiveCountdown, "\r"}, {menu, "l"}}, {}, false, 62},
        {"send aborted, continue", {{sendCountdown, "x"}, {menu, "c"}}, {"rz"}, true, 62},
        {"send aborted, quit", {{sendCountdown, "x"}, {menu, "Q"}}, {"rz"}, false, 0},
        {"send aborted, log out", {{sendCountdown, "x"}, {menu, "L"}}, {"rz"}, false, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Script position, screen text and command list all build up during a run, so a platform
        // used twice would carry one case's results into the next.
        ScriptedPlatform platform;
        vantry::Door caseDoor{platform.services};
        caseDoor.commandLine = "DOOR.CFG";
        platform.clock.set({2026, 12, 20, 10, 0, 5, 0});
        platform.script.steps = c.keys;
        EXPECT_EQ(vantry::runEntry(caseDoor, [&] { runDoor(caseDoor); }), c.exitCode);
        std::vector<std::string> ran;
        for (const auto& argv : platform.runner.commands) ran.push_back(argv.size() > 3 ? argv[3] : "?");
        EXPECT_EQ(ran, c.transfers);
        // All steps were used, so each awaited prompt did appear; a session that skipped the menu
        // could otherwise end with the same code and transfers.
        EXPECT_EQ(platform.script.next, c.keys.size());
        EXPECT_EQ(platform.terminal.written.find("Done! loging you out.") != std::string::npos, c.done);
        EXPECT_NE(platform.terminal.written.find("Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door."),
                  std::string::npos);
    }
}

TEST_F(DoorFlowTest, TheFirstRecordOfTheCallerInAnyCaseGivesTheNode) {
    EXPECT_EQ(run(), 62);
    // An ASSERT, because the next checks index the list.
    ASSERT_EQ(fake.runner.commands.size(), 2u);
    const std::string out = (folder.path() / "OUT").string();
    EXPECT_EQ(fake.runner.commands[0], (std::vector<std::string>{"dsz-under-test", "port", "1", "rz", "IN"}));
    // Node 10 is written with three digits between 714b and A. The second file is the one the
    // fixture put into OUT, with 714 as its extension.
    EXPECT_EQ(fake.runner.commands[1], (std::vector<std::string>{"dsz-under-test", "port", "1", "sz",
                                                                 out + "/714b010A.*", out + "/Tvnodes.714"}));
    EXPECT_EQ(door.session.nodeNumber, 10);
    // The fixture makes no IN, so the run itself has to.
    EXPECT_TRUE(folder.exists("IN"));
    EXPECT_TRUE(shown("Send Now!!!!"));
}

TEST_F(DoorFlowTest, NamesAreComparedWithoutTheBlanksAroundThem) {
    // The blanks are inside the quotes and the case differs as well, yet the record still fits
    // Marta Klein.
    folder.write("tolvex.dat", "\"  MARTA KLEIN \",12\r\n");
    EXPECT_EQ(run(), 62);
    EXPECT_EQ(door.session.nodeNumber, 12);
}

TEST_F(DoorFlowTest, AnUnansweredMenuEndsThroughTheInactivityWatch) {
    // Only the countdown gets a key. The menu then waits until the session ends with code 0, as Q
    // would end it, before any transfer has run.
    answer({{"Ready to recive your file(s) in 3 sec.", "x"}});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fake.runner.commands.empty());
    EXPECT_TRUE(shown("Keyboard timeout after 4.0 minutes . . ."));
    EXPECT_FALSE(shown("Done! loging you out."));
}

TEST_F(DoorFlowTest, ACallerWithoutAnAccountGoesBackToTheBbs) {
    // Other callers only, an empty file, blank lines after a record and a first name alone all
    // count as no account. A file that is absent gets a message of its own, tested in
    // DamagedSetupsStopInOrderAndSayWhy.
    for (const char* accounts : {"Someone Else,3\r\n", "", "Someone Else,3\r\n\r\n\r\n", "Marta,10\r\n"}) {
        SCOPED_TRACE(accounts);
        folder.write("tolvex.dat", accounts);
        ScriptedPlatform platform;
        vantry::Door caseDoor{platform.services};
        caseDoor.commandLine = "DOOR.CFG";
        EXPECT_EQ(vantry::runEntry(caseDoor, [&] { runDoor(caseDoor); }), 0);
        EXPECT_NE(platform.terminal.written.find("No Account on file Please talk to sysop"), std::string::npos);
        EXPECT_TRUE(platform.runner.commands.empty());
        // The account is looked up before the receive countdown, so that countdown must not show.
        EXPECT_EQ(platform.terminal.written.find("Ready to recive"), std::string::npos);
    }
}

// The drop file gives the caller's record number on the BBS, as 7 unless
// a case says otherwise: the binding takes only that very number.
TEST_F(DoorFlowTest, AnAccountBoundToARecordNumberServesOnlyThatBbsUser) {
    // A record bound to another number is passed over and the search goes on: 8 and then 7 gives
    // node 12. 65543 is 65536 + 7, so a number cut to 16 bits would wrongly fit record 7.
    const struct {
        const char* accounts;
        int16_t node;  // 0: "No Account on file"
        const char* record = "7";
    } cases[] = {
        {"Marta Klein,10,7\r\n", 10},
        {"Marta Klein,10,8\r\n", 0},
        {"Marta Klein,10,8\r\nMarta Klein,12,7\r\n", 12},
        {"Marta Klein,10, 7 \r\n", 10},
        {"Marta Klein,10,007\r\n", 10},
        {"Marta Klein,10,65543\r\n", 0},
        {"Marta Klein,10,99999999999999999999999\r\n", 0},
        // No number is a binding to no record, never to the number it
        // starts with.
        {"Marta Klein,10,7x\r\n", 0},
        {"Marta Klein,10,7.0\r\n", 0},
        {"Marta Klein,10,+7\r\n", 0},
        {"Marta Klein,10,7x\r\nMarta Klein,12,7\r\n", 12},
        // The drop file's own record line, as the BBS wrote it.
        {"Marta Klein,10,204\r\n", 10, "204"},
        {"Marta Klein,10,204\r\n", 10, " 204 "},
        {"Marta Klein,10,204\r\n", 10, "0204"},
        {"Marta Klein,10,0204\r\n", 10, "204"},
        {"Marta Klein,10,204\r\n", 0, "204x"},
        {"Marta Klein,10,204\r\n", 0, "204.4"},
        {"Marta Klein,10,65332\r\n", 0, "-204"},  // the same 16 bits
        {"Marta Klein,10,0\r\n", 0, ""},
        {"Marta Klein,10\r\n", 10, "204x"},     // an unbound account takes no record number
        // Two-item records as before: an empty third item, pairs on one
        // line, a number on the next line.
        {"Marta Klein,10,\r\n", 10},
        {"Someone Else,3,Marta Klein,10\r\n", 10},
        {"Marta Klein,10\r\n8\r\n", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.accounts) + " for record \"" + c.record + "\"");
        folder.write("tolvex.dat", c.accounts);
        folder.write("NODE1/DOOR.SYS", doorSys("COM1:", "38400", "Marta Klein", c.record));
        ScriptedPlatform platform;
        vantry::Door caseDoor{platform.services};
        caseDoor.commandLine = "DOOR.CFG";
        EXPECT_EQ(vantry::runEntry(caseDoor, [&] { runDoor(caseDoor); }), c.node ? 62 : 0);
        // Checked for the default only, as the table holds no expected number for the other texts.
        if (std::string(c.record) == "7") {
            EXPECT_EQ(caseDoor.session.userRecordNumber, 7);
        }
        if (c.node) {
            EXPECT_EQ(caseDoor.session.nodeNumber, c.node);
        } else {
            EXPECT_NE(platform.terminal.written.find("No Account on file Please talk to sysop"), std::string::npos);
            EXPECT_TRUE(platform.runner.commands.empty());
        }
    }
}

// Configuration and account file are checked before the receive, the node number only after it.
// That is why "ten" and 70000, which is above 65535, still leave rz in the list while the other
// cases run nothing.
TEST_F(DoorFlowTest, DamagedSetupsStopInOrderAndSayWhy) {
    const struct {
        const char* what;
        const char* config;
        const char* accounts;  // nullptr: no account file
        const char* reason;
        std::vector<std::string> transfers;  // the receive comes before the node number is needed
    } cases[] = {
        {"no account file", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n714\r\nC:\\OUT\\\r\n", nullptr,
         "No account file tolvex.dat Please talk to sysop", {}},
        {"a record without its number", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n714\r\nC:\\OUT\\\r\n",
         "Someone Else,3\r\nMarta Klein\r\n", "The account file tolvex.dat is incomplete Please talk to sysop", {}},
        {"a node number that is none", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n714\r\nC:\\OUT\\\r\n",
         "Marta Klein,ten\r\n", "The node number on file is not valid Please talk to sysop", {"rz"}},
        {"a node number beyond 16 bits", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n714\r\nC:\\OUT\\\r\n",
         "Marta Klein,70000\r\n", "The node number on file is not valid Please talk to sysop", {"rz"}},
        {"configuration without the door's items", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n", "Marta Klein,10\r\n",
         "The configuration file lacks the network items Please talk to sysop", {}},
        {"configuration with one item", "C:\\NODE1\\DOOR.SYS\r\nB\r\nE\r\nM\r\n714\r\n", "Marta Klein,10\r\n",
         "The configuration file lacks the network items Please talk to sysop", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("door.cfg", c.config);
        // The fixture or the case before has left an account file, which would hide the case
        // without one. Removing a file that is not there is no error.
        std::filesystem::remove(folder.path() / "tolvex.dat");
        if (c.accounts) folder.write("tolvex.dat", c.accounts);
        // The run before wrote the drop file back with dashes in its date; without a fresh one the
        // last check could pass on that older result.
        writeDropFile("COM1:", "38400");
        ScriptedPlatform platform;
        vantry::Door caseDoor{platform.services};
        caseDoor.commandLine = "DOOR.CFG";
        EXPECT_EQ(vantry::runEntry(caseDoor, [&] { runDoor(caseDoor); }), 0);
        EXPECT_NE(platform.terminal.written.find(c.reason), std::string::npos);
        std::vector<std::string> ran;
        for (const auto& argv : platform.runner.commands) ran.push_back(argv.size() > 3 ? argv[3] : "?");
        EXPECT_EQ(ran, c.transfers);
        // The BBS gets its drop file back, not an error log: the date of the
        // last call comes back in the form the writer gives it.
        EXPECT_FALSE(folder.exists("VANTRY.ERR"));
        // The date went in as 03/12/94, so the dashes show that this run wrote the file.
        EXPECT_NE(folder.read("NODE1/DOOR.SYS").find("\r\n03-12-94\r\n"), std::string::npos);
    }
}

// With port 0 or the LOCAL command line each transfer becomes a notice, the sending one first, and
// the session then goes on to its usual closing text.
TEST_F(DoorFlowTest, PortZeroAndLocalReplaceBothTransfersByNotices) {
    const struct {
        const char* what;
        const char* commandLine;
        const char* port;
    } cases[] = {{"a local logon at the BBS", "DOOR.CFG", "COM0:"}, {"the LOCAL test session", "LOCAL", "COM1:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDropFile(c.port, "38400");
        // The LOCAL session looks for SysOp in the account file. This replaces the fixture's
        // records, so a case that needs Marta Klein cannot follow it.
        if (std::string(c.commandLine) == "LOCAL") folder.write("tolvex.dat", "SysOp,1\r\n");
        ScriptedPlatform platform;
        vantry::Door caseDoor{platform.services};
        caseDoor.commandLine = c.commandLine;
        platform.script.steps = {{"If you were not local it whould be sending now.", "\r"},
                                 {"If you were not local it whould be recving now.", "\r"}};
        const int code = vantry::runEntry(caseDoor, [&] { runDoor(caseDoor); });
        EXPECT_TRUE(platform.runner.commands.empty());
        EXPECT_EQ(platform.script.next, 2u);
        const std::string& screen = platform.terminal.written;
        const size_t sending = screen.find("If you were not local it whould be sending now.");
        const size_t receiving = screen.find("If you were not local it whould be recving now.");
        const size_t done = screen.find("Done! loging you out.");
        // npos is the largest size_t, so a missing closing text would let the second comparison
        // below pass. A missing notice needs no such check, because npos fails one of the two.
        ASSERT_NE(done, std::string::npos);
        EXPECT_LT(sending, receiving);
        EXPECT_LT(receiving, done);
        if (std::string(c.commandLine) == "LOCAL") {
            EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos);
        } else {
            EXPECT_EQ(code, 62);
        }
    }
}

// The port decides whether transfers run, not the rate line: COM2: with LOCAL as its rate still
// hands port 2 to the driver.
TEST_F(DoorFlowTest, AConnectRateOfLocalOnARealPortStillTransfers) {
    writeDropFile("COM2:", "LOCAL");
    EXPECT_EQ(run(), 62);
    EXPECT_EQ(transfers(), (std::vector<std::string>{"rz", "sz"}));
    EXPECT_EQ(fake.runner.commands[0][2], "2");
}

}  // namespace
}  // namespace tolvex
