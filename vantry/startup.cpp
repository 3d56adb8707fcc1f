/*
 * Builds the session in stages, each filling fields that the next one relies on: defaults,
 * command-line switches, then either fixed local values or the configuration file and the drop
 * file it names. Both branches meet in completeSession, which derives what is still open, and only
 * then is the caller's port opened, if there is a remote caller. The helpers named refuse show a
 * message and end the process, so the code after them can count on the condition they guard. A
 * trap location is moved along as the stages pass.
 */
#include "vantry/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/status_line.h"
#include "dropfiles/common.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "vantry/caller_port.h"
#include "vantry/command_line.h"
#include "vantry/error_banner.h"
#include "vantry/session_end.h"
#include "session/text.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace vantry {

namespace {

[[noreturn]] void refuseOldDos(Door& door) {
    platform::Console& console = door.os.console;
    console.bell();
    clearLocalScreen(door);
    console.print("\r\nThis program requires the use of DOS 3.x and above!!\r\n");
    console.bell();
    platform::delaySeconds(door.os, 3);
    endSession(door, SessionEnd::quiet);
}

// Both clocks start here, the session's in minutes and the inactivity one in seconds since
// midnight.
void setDefaults(Door& door, Trap& trap) {
    Session& s = door.session;
    s.timeDeducted = 0;
    s.lineEnd = "\r\n";
    s.escapeText = '\x1b';
    s.spaceText = ' ';
    s.backspaceText = '\b';
    s.startMinute = sessionMinute(door);
    trap.at(2);
    s.lastActivity = secondsSinceMidnight(door);
    s.cursorRow = 1;
    s.cursorCol = 1;
}

bool isIrqSwitch(const std::string& word) {
    return word == "%IRQ%" || word == "/%IRQ%" || word == "*%IRQ%";
}

// The switches are words of their own; the first word is the configuration
// path, which on this system may well start with "/" itself.
void readSwitches(Door& door) {
    Session& s = door.session;
    const std::vector<std::string> words = commandWords(door.commandLine);
    // Points into words, so that vector must stay unchanged until the number has been read.
    const std::string* slashSwitch = nullptr;
    bool irqFromEnvironment = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (isIrqSwitch(words[i])) irqFromEnvironment = true;
        if (words[i] == "/FD") s.fossilMode = 1;
        // The first slash word after the path wins: with "/5 /7" it is "/5".
        if (i > 0 && !slashSwitch && words[i].front() == '/') slashSwitch = &words[i];
    }
    const bool star = door.commandLine.find('*') != std::string::npos;
    // The environment is asked before the switch's own text, because /%IRQ% is a slash word as
    // well and would otherwise be read as the number "%I".
    if (irqFromEnvironment && (slashSwitch || star)) {
        s.irqNumber = dropfiles::numberToInt16(platform::valueOr(door.os.environment, "IRQ"));
    } else if (slashSwitch) {
        // At most two characters after the slash count: "/5" gives "5", "/10" gives "10".
        s.irqNumber = dropfiles::numberToInt16(slashSwitch->substr(1, 2));
    }
    s.configPath = words.empty() ? "" : words.front();
}

void setLocalSession(Door& door) {
    Session& s = door.session;
    const std::string time = timeOfDay(door);
    const std::string date = todayDate(door);  // MM-DD-YYYY
    s.userName = "SysOp";
    s.firstName = "SysOp";
    s.minutesLeft = 999;
    s.timesOn = 1;
    s.boardName = "Local";
    s.comPort = 1;
    s.nodeNumber = 1;
    s.localMode = 1;
    // These three flags hold -1 for on, while localMode above holds 1.
    s.localDisplay = -1;
    s.ansiActive = -1;
    s.ansiRequested = -1;
    s.logonTime = time.substr(0, 5);
    // Minutes since midnight: "14:35" gives 14 * 60 + 35 = 875.
    s.logonMinute = int16_t(std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2)));
    // The century is dropped: 12-20-2026 becomes "122026".
    s.lastDateCalled = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
    // completeSession works out localMode again from this text, so without it the session would
    // count as remote and a port would be opened.
    s.baudRate = "LOCAL";
    s.lockedBaudRate = "LOCAL";
}

[[noreturn]] void refuseMissingConfigPath(Door& door) {
    showErrorScreen(door, "No Configuration file has been specified!", 3);
    terminate(door);
}

std::string nextConfigLine(Door& door) {
    std::string line;
    if (!door.configFile->readLine(line)) {
        throw platform::Failure{error::inputPastEnd, door.os.files.resolve(door.session.configPath),
                                "it has fewer than four lines"};
    }
    return line;
}

void expandPlaceholders(const platform::Environment& environment, std::string& path) {
    for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
        const std::string placeholder = std::string("%") + name + "%";
        // Replaces the first occurrence of each name only; a path without placeholders stays as it
        // is.
        const auto at = path.find(placeholder);
        if (at != std::string::npos) path.replace(at, placeholder.size(), platform::valueOr(environment, name));
    }
}

void readConfiguration(Door& door) {
    Session& s = door.session;
    door.configFile = std::make_unique<platform::TextReader>(door.os.files, s.configPath);
    s.dropFilePath = nextConfigLine(door);
    s.boardName = nextConfigLine(door);
    s.sysopFirstName = nextConfigLine(door);
    s.sysopLastName = nextConfigLine(door);
    s.dropFilePath = configuredDropFilePath(door.os.environment, s.dropFilePath);
    s.boardName = trimmed(s.boardName);
    s.sysopFirstName = trimmed(s.sysopFirstName);
    s.sysopLastName = trimmed(s.sysopLastName);
    s.sysopFullName = s.sysopFirstName + " " + s.sysopLastName;
}

constexpr int16_t gtuserLocation = 19;

// GTUSER.BBS carries neither port nor node: configuration lines 5 and 6
// give them, 1 when missing or below 1.
void readGtuserLines(Door& door) {
    Session& s = door.session;
    std::string line;
    if (door.configFile->readLine(line)) {
        s.comPortText = line;
        s.comPort = dropfiles::numberToInt16(line);
    }
    if (door.configFile->readLine(line)) s.nodeNumber = dropfiles::numberToInt16(line);
    // comPortText keeps the line as written: a "0" there leaves the text "0" but makes the port 1.
    if (s.comPort < 1) s.comPort = 1;
    if (s.nodeNumber < 1) s.nodeNumber = 1;
}

[[noreturn]] void refuseUnknownDropFile(Door& door) {
    platform::Console& console = door.os.console;
    console.bell();
    console.print(
        "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
        "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
        "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
    platform::delaySeconds(door.os, 3);
    terminate(door);
}

void readDropFileNamed(Door& door, Trap& trap) {
    // The location also identifies the format, which is how GTUSER.BBS is recognised below.
    const int16_t location = dropfiles::dropFileStartUpLocation(door.session.dropFilePath);
    trap.at(location);
    if (location == gtuserLocation) readGtuserLines(door);
    if (!dropfiles::readDropFile(door)) {
        trap.at(21);
        refuseUnknownDropFile(door);
    }
}

void completeSession(Door& door) {
    Session& s = door.session;
    // "NEW USER" gives "NEW"; a name without a blank leaves firstName empty.
    const auto blank = s.userName.find(' ');
    if (s.firstName.empty() && blank != std::string::npos) s.firstName = s.userName.substr(0, blank);
    // Decided by the baud rate alone, so a drop file that yields "LOCAL" makes a local session
    // just as the command word does.
    s.localMode = s.baudRate == "LOCAL" ? 1 : 0;
    display::drawStatusLine(door);
    // Taken over from the console within rows 1 to 23 and columns 1 to 80; a cursor on row 25
    // counts as row 23.
    s.cursorRow = int16_t(std::clamp(door.os.console.cursorRow(), 1, 23));
    s.cursorCol = int16_t(std::clamp(door.os.console.cursorColumn(), 1, 80));
}

}  // namespace

std::string configuredDropFilePath(const platform::Environment& environment, const std::string& configLine) {
    // Upper-casing comes before expanding, so that %pcbdir% is found too and the environment's
    // values keep their own case.
    std::string path = upperCased(trimmed(configLine));
    expandPlaceholders(environment, path);
    return path;
}

void startUp(Door& door) {
    // One trap spans the whole start-up; the helpers that take it move its location on.
    Trap trap(door, TrapGroup::framework);
    Session& s = door.session;

    trap.at(1);
    int16_t major = 0;
    int16_t minor = 0;
    platform::dosVersion(door.os, major, minor);
    if (major < 3) refuseOldDos(door);
    setDefaults(door, trap);
    readSwitches(door);

    trap.at(3);
    // A local session needs no configuration file, so this is tested before the path is required.
    if (hasCommandWord(door.commandLine, "LOCAL")) {
        trap.at(21);
        setLocalSession(door);
        trap.at(99);
    } else {
        s.configPath = trimmed(s.configPath);
        if (s.configPath.empty()) refuseMissingConfigPath(door);
        trap.at(10);
        readConfiguration(door);
        readDropFileNamed(door, trap);
    }

    trap.at(21);
    completeSession(door);
    if (s.localMode == 0) {
        openCallerPort(door);
        if (fossilMissing(s)) endForMissingFossil(door);
    }
    // Enabled in a session at the keyboard too: there the event can only be
    // the BBS's hang-up or termination signal, which must end it as orderly.
    door.os.line.clearCarrierEvent();
    // Set after the clearing, so that an event left from before is not taken for the end of this
    // session.
    door.carrierEventEnabled = true;
}

}  // namespace vantry
