/*
 * Works out where the board's configuration file lies, asks for its first 119 lines and copies
 * what the door needs into the session. It must run after the drop record is taken and before the
 * user record is read, which needs usersFilePath.
 */
#include "dropfiles/pcboard_dat.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "platform/text_file.h"
#include "session/text.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr int16_t location = 60;
constexpr size_t linesRead = 119;
constexpr size_t usersFileLine = 29, callerLogLine = 30, sysopFlagLine = 78;

std::string withoutLast(const std::string& text, size_t count) {
    return text.substr(0, text.size() > count ? text.size() - count : 0);
}

std::string defaultPcbDatPath(const Session& s) {
    // C:\PCB\PCBOARD.SYS loses "SYS" and gains "DAT". Untrimmed blanks at the end would be cut in
    // place of the extension.
    if (s.dropFileKind == DropFileKind::pcboardSys) return withoutLast(trimmed(s.dropFilePath), 3) + "DAT";
    return withoutLast(s.dropFilePath, 9) + "PCBOARD.DAT";  // beside USERS.SYS
}

}  // namespace

void locatePcbDat(Door& door) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(location);
    Session& s = door.session;
    s.pcbDatPath = platform::valueOr(door.os.environment, "PCBDAT");
    if (s.pcbDatPath.empty()) s.pcbDatPath = defaultPcbDatPath(s);

    const std::vector<std::string> lines = platform::readLines(door.os.files, s.pcbDatPath, linesRead);
    if (lines.size() < linesRead) fail(error::inputPastEnd);
    s.usersFilePath = lines[usersFileLine - 1];
    s.callerLogPath = lines[callerLogLine - 1];
    // A flag already taken from the drop record wins; only a blank one becomes X.
    if (numberToInt16(lines[sysopFlagLine - 1]) == -1 && trimmed(s.pcbSysopFlag).empty()) s.pcbSysopFlag = 'X';
}

}  // namespace dropfiles
