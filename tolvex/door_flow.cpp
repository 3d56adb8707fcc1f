#include "tolvex/door_flow.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/screen.h"
#include "dropfiles/common.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "tolvex/account_lookup.h"
#include "dsz_common/door_identity.h"
#include "tolvex/door_message.h"
#include "tolvex/exchange.h"
#include "tolvex/session_log.h"
#include "vantry/command_line.h"
#include "vantry/continue_prompt.h"
#include "vantry/detect_terminal.h"
#include "vantry/input.h"
#include "vantry/session_end.h"
#include "vantry/startup.h"
#include "session/text.h"
#include "session/trap.h"

namespace tolvex {

namespace {

using vantry::checkpoint;
using vantry::Door;
using vantry::upperCased;

constexpr const char* receivePrompt = "Ready to recive your file(s) in 3 sec. Press any key to abort. ";
constexpr const char* sendPrompt = "Ready to Send your file(s) in 3 sec. Press any key to abort. ";
constexpr const char* menuPrompt = "Do you wish to [C]ontune [Q]uit to BBS [L]og out.";
constexpr const char* doneText = "Done! loging you out.";

// Everything the door holds for its one session. The account file stays open
// until the session ends.
struct DoorState {
    explicit DoorState(SessionLog& sessionLog) : log(sessionLog) {}
    DoorSettings settings;
    SessionLog& log;  // the door holds it
    std::unique_ptr<platform::TextReader> accountFile;
    bool localCommand = false;  // started with LOCAL
};

// LOCAL as a word of the command line, as start-up takes it: a local
// start-up never opens the configuration file, so the door must not look for
// its items there either.
bool startedLocal(const Door& door) { return vantry::hasCommandWord(door.commandLine, "LOCAL"); }

// The transfers are replaced by notices when no line can carry them.
bool transferIsLocal(const Door& door, const DoorState& state) {
    return door.session.comPort == 0 || state.localCommand;
}

// An orderly stop for a setup the door cannot work with: the caller is told
// why and goes back to the BBS, which gets its drop file back.
[[noreturn]] void stopForSetup(Door& door, const std::string& reason) {
    showDoorMessage(door, reason);
    vantry::endSession(door, vantry::SessionEnd::quiet);
}

void clearScreen(Door& door) {
    display::clearScreen(door, 0);
}

void countdown(Door& door, const char* prompt) {
    vantry::readInput(door, {.maxLength = 1,
                             .timeoutSeconds = 3,
                             .echoForeground = 0,
                             .prompt = prompt,
                             .promptColumn = 2,
                             .echoTyped = false});
}

std::string askMenu(Door& door) {
    vantry::readInput(door, {.maxLength = 1,
                             .timeoutSeconds = 240,
                             .echoForeground = 0,
                             .prompt = menuPrompt,
                             .echoTyped = false});
    return upperCased(door.session.inputResult);
}

bool keyPressed(const Door& door) { return door.session.inputResult != "-1"; }

void makeInDirectory(Door& door) {
    if (!ensureInDirectory(door.os.files)) stopForSetup(door, "Cannot make the IN directory Please talk to sysop");
}

void readDoorItems(Door& door, DoorState& state) {
    DoorSettings& s = state.settings;
    if (state.localCommand) {
        s.networkId = "714";
        s.outboundDir.clear();
        return;
    }
    if (!door.configFile || !door.configFile->readItem(s.networkId) || !door.configFile->readItem(s.outboundDir)) {
        stopForSetup(door, "The configuration file lacks the network items Please talk to sysop");
    }
}

void findAccount(Door& door, DoorState& state) {
    DoorSettings& s = state.settings;
    const auto openAccounts = [&] {
        state.accountFile = std::make_unique<platform::TextReader>(door.os.files, "tolvex.dat");
    };
    if (!vantry::attempt(door, openAccounts)) {
        stopForSetup(door, "No account file tolvex.dat Please talk to sysop");
    }
    switch (findAccountRecord(*state.accountFile, door.session, s.accountName, s.accountNodeText)) {
        case AccountMatch::found:
            s.accountFound = true;
            return;
        case AccountMatch::incomplete:
            stopForSetup(door, "The account file tolvex.dat is incomplete Please talk to sysop");
        case AccountMatch::none:
            return;
    }
}

void start(Door& door, DoorState& state) {
    vantry::Session& s = door.session;
    s.doorName = doorName;
    s.doorVersion = doorVersion;
    s.inactivityTimeout = 240;
    vantry::startUp(door);
    checkpoint(door);
    state.settings.portText = std::string(" ").append(std::to_string(s.comPort));
    state.localCommand = startedLocal(door);
    makeInDirectory(door);
    checkpoint(door);
    readDoorItems(door, state);
    checkpoint(door);
    clearScreen(door);
    vantry::detectTerminal(door);
    checkpoint(door);
    showDoorMessage(door, "Welcome To Tolvex The Inter-BBS Stonemere File Trasfer Door.");
    showDoorMessage(door, "");
    checkpoint(door);
    findAccount(door, state);
    state.log.sessionStarted(state.settings);
    checkpoint(door);
    if (!state.settings.accountFound) {
        showDoorMessage(door, "No Account on file Please talk to sysop");
        vantry::endSession(door, vantry::SessionEnd::quiet);
    }
}

// The countdown before a transfer. A key stops it and brings up the menu,
// whose "Q" and "L" end the session; true when the caller stopped the
// transfer and chose to go on.
bool callerStopped(Door& door, const char* prompt) {
    countdown(door, prompt);
    checkpoint(door);
    clearScreen(door);
    checkpoint(door);
    if (!keyPressed(door)) return false;
    const std::string answer = askMenu(door);
    checkpoint(door);
    if (answer == "Q") vantry::endSession(door, vantry::SessionEnd::quiet);
    if (answer == "L") vantry::endSession(door, vantry::SessionEnd::logOff);
    return true;
}

// Returns when the send phase is next.
void receivePhase(Door& door, DoorState& state) {
    if (callerStopped(door, receivePrompt)) return;
    if (transferIsLocal(door, state)) {
        showDoorMessage(door, "If you were not local it whould be sending now.");
        vantry::pressEnterPrompt(door);
    } else {
        state.log.received(receiveBatch(door, state.settings));
    }
    checkpoint(door);
}

[[noreturn]] void sendPhase(Door& door, DoorState& state) {
    if (!loadNodeNumber(door, state.settings)) {
        stopForSetup(door, "The node number on file is not valid Please talk to sysop");
    }
    checkpoint(door);
    if (callerStopped(door, sendPrompt)) {
        state.log.sendNotRun("the caller stopped the send countdown");
    } else {
        if (transferIsLocal(door, state)) {
            state.log.sendNotRun("a local session sends nothing");
            showDoorMessage(door, "If you were not local it whould be recving now.");
            vantry::pressEnterPrompt(door);
        } else {
            state.log.queued(waitingFiles(door.os.files, state.settings, door.session.nodeNumber));
            state.log.sent(sendBatch(door, state.settings));
        }
        checkpoint(door);
    }
    showDoorMessage(door, doneText);
    vantry::endSession(door, vantry::SessionEnd::logOff);
}

}  // namespace

void runDoor(Door& door) {
    auto log = std::make_unique<SessionLog>(door, sessionLogPath(door.os.files, door.os.environment));
    DoorState state(*log);
    door.recorder = std::move(log);
    start(door, state);
    receivePhase(door, state);
    sendPhase(door, state);
}

}  // namespace tolvex
