// A session cut off at each stage of the flow, by the line going dead or by
// the BBS's hang-up or termination signal: each must end as a lost carrier
// does, quietly back to the BBS with the drop file written back, the console
// and the line as they were, and no outbound file lost that did not go
// across whole. The door's clock stands still, so that the caller's keys
// always come within the countdowns; the test moves it on past a countdown
// that is to run out.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/door_clock_for_tests.h"
#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

const std::string menuPrompt = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";

class CutSession {
public:
    explicit CutSession(const std::string& portLine = "COM1:") {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        std::string dropFile = doorSysFor("Marta Klein");
        dropFile.replace(0, dropFile.find("\r\n"), portLine);
        writeFile(node.path() / "NODE1" / "DOOR.SYS", dropFile);
        writeFile(node.path() / "OUT" / "714b010A.MO0", randomBytes(2'000'000, 1));
        writeFile(node.path() / "OUT" / "714b010A.TU1", randomBytes(20'000, 2));
        fs::create_directories(callerIn);
        outboundBefore = folderContents(node.path() / "OUT");
        // The caller takes what the door sends; it has nothing to send.
        session.onTransfer = [this](Transfer transfer) {
            if (transfer == Transfer::doorReceives) return TransferPeer{};
            return lrzszPeer({"rz", "-q", "-b", "-u"}, callerIn);
        };
        session.startDoor(node.path(), {"door.cfg"}, clock.environment({{"DRIVE_C", node.path().string()}}));
    }
    // Past the end of the countdown under way.
    void countdownRunsOut() { clock.advance(std::chrono::seconds(4)); }

    bool until(const std::function<bool()>& done) { return session.serveUntil(done, 120); }
    bool callerSees(const std::string& text) {
        return until([&] { return session.callerTranscript().find(text) != std::string::npos; });
    }
    bool menuShown(size_t times) {
        return until([&] { return occurrences(session.callerTranscript(), menuPrompt) >= times; });
    }

    ScratchDirectory node;
    DoorClock clock{node.path() / "faked-time.txt", "2026-12-20 10:00:00"};
    fs::path callerIn = node.path() / "caller-in";
    std::map<std::string, std::string> outboundBefore;
    CallerSession session;
};

// Drives a session to the stage where it is cut off; false when the door
// never gets there.
using Reach = std::function<bool(CutSession&)>;

bool detection(CutSession& c) {
    return c.until([&] { return c.session.lineTranscript().find("\x1b[6n") != std::string::npos; });
}
bool receiveCountdown(CutSession& c) { return c.callerSees("Ready to recive your file(s) in 3 sec."); }
bool firstMenu(CutSession& c) {
    if (!receiveCountdown(c)) return false;
    c.session.type("x");
    return c.menuShown(1);
}
bool sendCountdown(CutSession& c) {
    if (!firstMenu(c)) return false;
    c.session.type("C");
    return c.callerSees("Ready to Send your file(s) in 3 sec.");
}
bool secondMenu(CutSession& c) {
    if (!sendCountdown(c)) return false;
    c.session.type("x");
    return c.menuShown(2);
}
// Part of the first outbound file is on its way to the caller.
bool sending(CutSession& c) {
    if (!sendCountdown(c)) return false;
    c.countdownRunsOut();
    return c.until([&] { return c.session.transfersSeen() == 1 && c.session.lineTranscript().size() > 300'000; });
}
bool chat(CutSession& c) {
    if (!receiveCountdown(c)) return false;
    c.session.typeOnConsole("\x1b[21~");  // F10
    return c.until([&] { return c.session.consoleScreen().shows("Sysop CHAT active at"); });
}

enum class Cut { lineDrops, hangUpSignal, terminationSignal };

struct CutCase {
    const char* stage;
    Reach reach;
    Cut cut;
    const char* portLine = "COM1:";
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) {
    const char* how[] = {"the line drops", "SIGHUP", "SIGTERM"};
    return out << c.stage << ", " << how[int(c.cut)];
}

// A drop file that puts the caller on port 0 opens no line: the transfers
// become local notices, each followed by the continue prompt.
bool continuePrompt(CutSession& c) {
    if (!c.until([&] { return c.session.consoleScreen().shows("Ready to recive your file(s) in 3 sec."); })) return false;
    c.countdownRunsOut();
    return c.until([&] { return c.session.consoleScreen().shows("Press <ENTER> to Continue"); });
}

const CutCase cutCases[] = {
    {"terminal detection", detection, Cut::lineDrops},
    {"the receive countdown", receiveCountdown, Cut::lineDrops},
    {"the menu after the receive countdown", firstMenu, Cut::lineDrops},
    {"the send countdown", sendCountdown, Cut::lineDrops},
    {"the menu after the send countdown", secondMenu, Cut::lineDrops},
    {"a transfer", sending, Cut::lineDrops},
    {"chat", chat, Cut::lineDrops},
    {"the receive countdown", receiveCountdown, Cut::hangUpSignal},
    {"the menu after the send countdown", secondMenu, Cut::terminationSignal},
    {"chat", chat, Cut::hangUpSignal},
    // The driver is the door's child and not the BBS's to stop: the door
    // ends once it is done.
    {"a transfer", sending, Cut::terminationSignal},
    {"the continue prompt", continuePrompt, Cut::hangUpSignal, "COM0:"},
    {"the continue prompt", continuePrompt, Cut::terminationSignal, "COM0:"},
};

class SessionCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SessionCut, EndsAsALostCarrierAndLosesNothing) {
    const CutCase& c = GetParam();
    CutSession cut(c.portLine);
    CallerSession& session = cut.session;
    ASSERT_TRUE(c.reach(cut)) << session.callerScreen().text() << session.consoleScreen().text();
    switch (c.cut) {
        case Cut::lineDrops: session.hangUp(); break;
        case Cut::hangUpSignal: session.door().sendSignal(SIGHUP); break;
        case Cut::terminationSignal: session.door().sendSignal(SIGTERM); break;
    }
    const std::optional<int> exitCode = session.serveUntilDoorEnds(120);
    ASSERT_TRUE(exitCode) << session.consoleScreen().text();

    EXPECT_EQ(*exitCode, 0);  // back to the BBS, not logged off
    EXPECT_TRUE(session.consoleScreen().shows("Carrier lost ... Loading Stonemere BBS"))
        << session.consoleScreen().text();
    EXPECT_EQ(session.lineTranscript().find("ATH1"), std::string::npos);
    EXPECT_EQ(session.lineTranscript().find("Minutes Used:"), std::string::npos);
    // Written back in the writer's form.
    EXPECT_NE(readFile(cut.node.path() / "NODE1" / "DOOR.SYS").find("\r\n03-12-94\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(cut.node.path() / "VANTRY.ERR")) << readFile(cut.node.path() / "VANTRY.ERR");
    EXPECT_TRUE(sameMode(session.consoleModeNow(), session.consoleModeBefore()));
    if (c.cut != Cut::lineDrops) {
        EXPECT_TRUE(sameMode(session.lineModeNow(), session.lineModeBefore()));
    }

    // An outbound file is gone only when the caller holds it whole.
    const auto outbound = folderContents(cut.node.path() / "OUT");
    for (const auto& [name, content] : cut.outboundBefore) {
        if (outbound.count(name) == 0) {
            EXPECT_EQ(readFile(cut.callerIn / name), content) << name << " deleted unsent";
        } else {
            EXPECT_EQ(outbound.at(name), content) << name;
        }
    }
    if (c.cut == Cut::lineDrops) {
        EXPECT_EQ(outbound.count("714b010A.MO0"), 1u);  // cut off before it was whole
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStage, SessionCut, ::testing::ValuesIn(cutCases));

}  // namespace
}  // namespace e2e
