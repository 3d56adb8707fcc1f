// Tolvex as a native door under today's BBS software: the caller's line
// handed over as a DOOR32.SYS says, a telnet socket that the BBS left open
// or standard input and output, with the real program, and on the caller's
// side a telnet client and, for the files, the real lrzsz behind it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "tests/door_clock_for_tests.h"
#include "tests/door_harness_for_tests.h"

namespace e2e {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

// Bytes that telnet would damage wherever the door left something undone:
// every value, long runs of 0xFF (IAC), CR NUL and CR LF, and byte runs that
// read as telnet commands.
std::string bytesTelnetWouldDamage(size_t size, unsigned seed) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += char(b);
    bytes += std::string(70'000, '\xff');
    bytes += "\r\0\r\n\r\r\0\n\r"s;
    bytes += "\xff\xfb\x00\xff\xfd\x00\xff\xfa\x1f\x00\x50\xff\xf0\xff\xf1\xff"s;
    std::mt19937 generator(seed);
    while (bytes.size() < size) {
        bytes += char(generator() % 3 == 0 ? 0xff : generator() & 0xff);
        if (generator() % 64 == 0) bytes += generator() % 2 ? "\r\0"s : "\r\n"s;
    }
    return bytes;
}

class TelnetExchange : public ::testing::Test {
protected:
    TelnetExchange() {
        writeFile(node.path() / "door.cfg",
                  "C:\\NODE1\\DOOR32.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
        writeFile(node.path() / "NODE1" / "DOOR32.SYS", dropFile);
        writeFile(node.path() / "tolvex.dat", "Someone Else,3\r\nmarta klein,10\r\n");
        writeFile(node.path() / "OUT" / "Tvnodes.714", "714:1/1 Stonemere BBS\r\n714:1/10 Marta's Board\r\n");
        writeFile(node.path() / "OUT" / "714b010A.MO0", outboundMail);
        writeFile(node.path() / "OUT" / "714b010B.MO0", "for node 11");
        writeFile(callerOut / "caller1.pkt", callerPacket);
        writeFile(callerOut / "CALLER2.ZIP", callerRunOfIac);
        fs::create_directories(callerIn);
        session.onTransfer = [this](Transfer transfer) {
            if (transfer == Transfer::doorReceives) {
                return lrzszPeer({"sz", "-q", "-b", "caller1.pkt", "CALLER2.ZIP"}, callerOut);
            }
            return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        };
    }

    ScratchDirectory node;
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    const std::string dropFile =
        "2\r\n5\r\n115200\r\nSynchronet BBS 3.19\r\n12\r\nMarta Klein\r\nOsprey\r\n50\r\n87\r\n1\r\n3\r\n";
    const std::string outboundMail = bytesTelnetWouldDamage(600'000, 1);
    const std::string callerPacket = bytesTelnetWouldDamage(400'000, 2);
    const std::string callerRunOfIac = std::string(200'000, '\xff');
    CallerSession session;
};

TEST_F(TelnetExchange, FilesCrossTheSocketByteForByteBothWaysAndTheBbsKeepsTheCaller) {
    session.handLineOver(HandOver::descriptor, 5, true);
    session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62) << readFile(node.path() / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR")) << readFile(node.path() / "VANTRY.ERR");
    EXPECT_EQ(session.transfersSeen(), 2);

    const Files received = mailIn(node.path() / "IN");
    EXPECT_EQ(received.size(), 2u);
    EXPECT_TRUE(received == (Files{{"caller1.pkt", callerPacket}, {"CALLER2.ZIP", callerRunOfIac}}));
    const std::string nodeList = readFile(node.path() / "OUT" / "Tvnodes.714");
    const Files sent = folderContents(callerIn);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent == (Files{{"714b010A.MO0", outboundMail}, {"Tvnodes.714", nodeList}}));
    EXPECT_EQ(folderContents(node.path() / "OUT"), (Files{{"714b010B.MO0", "for node 11"}, {"Tvnodes.714", nodeList}}));

    // The door answered the client's opening, and asked for BINARY both ways
    // for the transfers, which the client did not offer by itself.
    const TelnetClient& client = *session.telnetClient();
    EXPECT_TRUE(client.heard(TelnetClient::Will, TelnetClient::Echo));
    EXPECT_TRUE(client.heard(TelnetClient::Dont, TelnetClient::Ttype));
    EXPECT_TRUE(client.heard(TelnetClient::Dont, TelnetClient::Naws));
    EXPECT_TRUE(client.heard(TelnetClient::Will, TelnetClient::Binary));
    EXPECT_TRUE(client.heard(TelnetClient::Do, TelnetClient::Binary));
    EXPECT_NE(session.lineTranscript().find("Thanks for calling, Marta!"), std::string::npos);

    // No write-back, and the socket is still the BBS's to talk on.
    EXPECT_EQ(readFile(node.path() / "NODE1" / "DOOR32.SYS"), dropFile);
    const std::string back = "Back at Stonemere BBS\r\n";
    ASSERT_EQ(send(session.bbsEnd(), back.data(), back.size(), MSG_NOSIGNAL), ssize_t(back.size()));
    EXPECT_EQ(session.awaitOnLine(back.size()), back);
}

// Each style of DOOR32.SYS, with the line handed over as its BBS does, runs a
// whole session: the line is found, the caller is the "Marta Klein" of
// tolvex.dat (node 10), and the drop file goes back as it came.
struct Style {
    const char* fixture;  // under tests/fixtures/door32/
    const char* dropFile;  // under input/
    HandOver handOver;
    int descriptor;
    bool telnet;
};

std::ostream& operator<<(std::ostream& out, const Style& style) { return out << style.fixture; }

const Style styles[] = {
    {"synchronet-socket", "SBBS/NODE3/DOOR32.SYS", HandOver::descriptor, 5, true},
    {"synchronet-stdio-pty", "SBBS/NODE2/DOOR32.SYS", HandOver::standardStreams, -1, false},
    {"mystic-socket-lf", "mystic/temp1/door32.sys", HandOver::descriptor, 7, true},
    {"enigma-stdio-socket", "enigma/drop/node4/DOOR32.SYS", HandOver::standardStreams, -1, true},
    {"maximus-ng-seconds", "MAX/NODE5/DOOR32.SYS", HandOver::descriptor, 9, true},
    {"talisman-nine-lines", "talisman/temp/DOOR32.SYS", HandOver::standardStreams, -1, true},
    {"wwiv-socket-comm-zero", "wwiv/e/1/temp/door32.sys", HandOver::descriptor, 6, true},
};

class Door32Styles : public ::testing::TestWithParam<Style> {};

TEST_P(Door32Styles, ASessionFindsTheLineAndTheCaller) {
    const Style& style = GetParam();
    ScratchDirectory scratch;
    scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/") + style.fixture, "bbs");
    const fs::path folder = scratch.path() / "bbs";
    const fs::path drive = folder / "input";
    const fs::path out = drive / "TOLVEX" / "OUT";
    writeFile(out / "714b010A.PKT", "mail for node 10");
    writeFile(out / "714b010B.PKT", "mail for node 11");
    writeFile(out / "Tvnodes.714", "node list");
    const std::string dropFileBefore = readFile(drive / style.dropFile);
    const fs::path record = scratch.path() / "driver-runs.txt";
    const fs::path driver = scratch.path() / "recording-dsz";
    writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
    chmod(driver.c_str(), 0755);

    CallerSession session;
    session.handLineOver(style.handOver, style.descriptor, style.telnet);
    session.startDoor(folder, {"door.cfg"}, {{"DRIVE_C", drive.string()}, {"DSZ", driver.string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text() << session.consoleScreen().text();

    EXPECT_EQ(*exitCode, 62) << readFile(folder / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
    EXPECT_EQ(readFile(record),
              "port 1 rz IN\nport 1 sz " + out.string() + "/714b010A.* " + out.string() + "/Tvnodes.714\n");
    EXPECT_NE(session.lineTranscript().find("Thanks for calling, Marta!"), std::string::npos)
        << session.lineTranscript();
    EXPECT_TRUE(session.consoleScreen().shows("Thanks for calling, ")) << session.consoleScreen().text();
    EXPECT_EQ(readFile(drive / style.dropFile), dropFileBefore);
    if (style.telnet) {
        EXPECT_TRUE(session.telnetClient()->heard(TelnetClient::Do, TelnetClient::Binary));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Door32Styles, ::testing::ValuesIn(styles));


// A BBS that runs its doors on a pseudo-terminal leaves it in the system's
// cooked mode. The door takes it raw: a key in the countdown reaches it at
// once and nothing is echoed to the caller; the BBS gets its settings back.
// The door's clock stands still, so the countdown waits for the key.
TEST(HandedOverTerminal, AKeyInTheCountdownIsSeenWithoutEchoAndTheSettingsComeBack) {
    ScratchDirectory scratch;
    scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/synchronet-stdio-pty"), "bbs");
    const fs::path folder = scratch.path() / "bbs";
    CallerSession session;
    ASSERT_TRUE(session.lineModeBefore().c_lflag & (ICANON | ECHO));
    session.handLineOver(HandOver::standardStreams);
    const DoorClock clock(scratch.path() / "faked-time.txt", "2026-12-20 14:40:00");
    session.startDoor(folder, {"door.cfg"}, clock.environment({{"DRIVE_C", (folder / "input").string()}}));
    const Screen& caller = session.callerScreen();
    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Ready to recive your file(s) in 3 sec."); }, 60))
        << caller.text();
    const size_t typedAt = session.callerTranscript().size();
    session.type("#");
    ASSERT_TRUE(session.serveUntil([&] { return caller.shows("Do you wish to [C]ontune [Q]uit to BBS [L]og out."); },
                                   60))
        << caller.text();
    EXPECT_FALSE(session.lineModeNow().c_lflag & (ICANON | ECHO | ISIG));
    const size_t answeredAt = session.callerTranscript().size();
    session.type("Q");
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << caller.text();

    EXPECT_EQ(*exitCode, 0) << readFile(folder / "door-stderr.txt");
    EXPECT_EQ(session.callerTranscript().find('#', typedAt), std::string::npos)
        << "echoed: " << session.callerTranscript().substr(typedAt);
    EXPECT_EQ(session.callerTranscript().find('Q', answeredAt), std::string::npos)
        << "echoed: " << session.callerTranscript().substr(answeredAt);
    EXPECT_EQ(session.transfersSeen(), 0);
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
    EXPECT_TRUE(sameMode(session.lineModeNow(), session.lineModeBefore()));
}


// A DOOR32.SYS handle that names the door's own console (its standard
// output) or a FIFO is refused as an unavailable device: nothing meant for
// the caller reaches the sysop's terminal, and the BBS gets its drop file
// back untouched.
TEST(Door32Handle, TheConsoleOrAFifoIsRefusedWithAClearMessage) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "standard output");
        ScratchDirectory scratch;
        scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/synchronet-socket"), "bbs");
        const fs::path folder = scratch.path() / "bbs";
        const fs::path dropFile = folder / "input" / "SBBS" / "NODE3" / "DOOR32.SYS";
        std::string drop = readFile(dropFile);
        drop.replace(drop.find("\r\n5\r\n"), 5, fifo ? "\r\n6\r\n" : "\r\n1\r\n");
        writeFile(dropFile, drop);
        const fs::path fifoPath = scratch.path() / "fifo";
        ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
        const int fifoFd = open(fifoPath.c_str(), O_RDWR | O_CLOEXEC);

        CallerSession session;
        if (fifo) session.alsoInherited = {{fifoFd, 6}};
        session.startDoor(folder, {"door.cfg"}, {{"DRIVE_C", (folder / "input").string()}});
        const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
        close(fifoFd);
        ASSERT_TRUE(exitCode) << session.consoleScreen().text();

        EXPECT_EQ(*exitCode, 0);
        EXPECT_TRUE(session.consoleScreen().shows("Device unavailable")) << session.consoleScreen().text();
        EXPECT_EQ(session.consoleTranscript().find("Welcome To Tolvex"), std::string::npos);
        EXPECT_EQ(session.consoleTranscript().find("\x1b[6n"), std::string::npos);
        EXPECT_NE(readFile(folder / "VANTRY.ERR").find("ERROR #  68 "), std::string::npos)
            << readFile(folder / "VANTRY.ERR");
        EXPECT_EQ(readFile(dropFile), drop);
    }
}


// A DOOR32.SYS of a logon at the BBS's own console (comm type 0, handle 0)
// is a session at the sysop's keyboard: no line, no driver, the notices in
// place of the transfers.
TEST(Door32Local, ALogonAtTheBbsConsoleRunsNoTransfer) {
    ScratchDirectory scratch;
    scratch.copyIn(std::string(TOLVEX_SOURCE_DIR "/tests/fixtures/door32/local-logon-comm-zero"), "bbs");
    const fs::path folder = scratch.path() / "bbs";
    const fs::path drive = folder / "input";
    writeFile(drive / "TOLVEX" / "OUT" / "714b010A.PKT", "mail for node 10");
    const fs::path record = scratch.path() / "driver-runs.txt";
    const fs::path driver = scratch.path() / "recording-dsz";
    writeFile(driver, "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
    chmod(driver.c_str(), 0755);

    CallerSession session;
    session.startDoor(folder, {"door.cfg"}, {{"DRIVE_C", drive.string()}, {"DSZ", driver.string()}});
    const Screen& console = session.consoleScreen();
    for (const char* notice : {"If you were not local it whould be sending now.",
                               "If you were not local it whould be recving now."}) {
        ASSERT_TRUE(session.serveUntil([&] { return console.shows(notice); }, 60)) << console.text();
        ASSERT_TRUE(session.serveUntil([&] { return console.shows("Press <ENTER> to Continue"); }, 60))
            << console.text();
        session.typeOnConsole("\r");
        ASSERT_TRUE(session.serveUntil([&] { return !console.shows("Press <ENTER> to Continue"); }, 60))
            << console.text();
    }
    const std::optional<int> exitCode = session.serveUntilDoorEnds(60);
    ASSERT_TRUE(exitCode) << console.text();

    EXPECT_EQ(*exitCode, 62) << readFile(folder / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(record)) << readFile(record);
    EXPECT_EQ(session.lineTranscript(), "");
    EXPECT_TRUE(fs::exists(drive / "TOLVEX" / "OUT" / "714b010A.PKT"));
    EXPECT_FALSE(fs::exists(folder / "VANTRY.ERR")) << readFile(folder / "VANTRY.ERR");
}

}  // namespace
}  // namespace e2e
