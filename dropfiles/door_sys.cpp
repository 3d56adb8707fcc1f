// DOOR.SYS: up to 52 lines, one value each. The table says which session
// field every line fills and what goes back on it; the few lines that are
// converted on the way in are handled after the table.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <string>

#include "dropfiles/line_fields.h"
#include "session/door.h"
#include "session/text.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr size_t doorSysLines = 52;
constexpr size_t conferenceLine = 24;

using S = Session;
const LineRow doorSysTable[doorSysLines] = {
    same(Text{&S::comPortText}),              // 1 port; the port rule follows
    same(Text{&S::baudRateText}),             // 2 connect rate
    same(Number16{&S::dataBits}),             // 3
    same(Number16{&S::nodeNumber}),           // 4
    same(Text{&S::lockedBaudRate}),           // 5
    same(YesNo{&S::localDisplay}),            // 6 screen display
    same(YesNo{&S::printerOn}),               // 7
    same(YesNo{&S::pageBell}),                // 8
    same(YesNo{&S::callerAlarm}),             // 9
    same(Text{&S::userName}),                 // 10
    same(Text{&S::userCity}),                 // 11
    same(Text{&S::homePhone}),                // 12
    same(Text{&S::dataPhone}),                // 13
    same(Text{&S::userPassword}),             // 14
    same(Number32{&S::securityLevel}),        // 15
    same(Number16{&S::timesOn}),              // 16
    same(Text{&S::lastDateCalled}),           // 17 MM/DD/YY, held as MM-DD-YY
    same(Text{&S::secondsLeftText}),          // 18 seconds left, handed back as it came
    minutesLeftLine(),                        // 19
    same(Text{&S::graphicsMode}),             // 20 upper-cased on reading
    same(Number16{&S::pageLength}),           // 21
    same(Text{&S::expertMode}),               // 22
    same(Text{&S::conferencesJoined}),        // 23
    same(Text{&S::currentConference}),        // 24 written without leading blanks
    same(Text{&S::expirationDate}),           // 25
    same(Number16{&S::userRecordNumber, &S::userRecordText}),     // 26
    same(Text{&S::defaultProtocol}),          // 27
    same(Number32{&S::totalUploads}),         // 28
    same(Number32{&S::totalDownloads}),       // 29
    same(Number32{&S::dailyDownloadK}),       // 30
    same(Number32{&S::maxDailyDownloadK}),    // 31
    same(Text{&S::birthDate}),                // 32
    same(Text{&S::mainDirPath}),              // 33
    same(Text{&S::genDirPath}),               // 34
    same(Text{&S::sysopName}),                // 35
    same(Text{&S::userAlias}),                // 36
    same(Text{&S::eventTime}),                // 37
    same(YesNo{&S::errorCorrected, 1}),       // 38 error-correcting link
    same(Text{&S::ansiSupportedText}),        // 39
    same(Text{&S::recordLockingText}),        // 40
    same(Number16{&S::defaultColor}),         // 41
    same(Number16{&S::timeCredits}),          // 42
    same(Text{&S::lastScanDate}),             // 43
    same(Text{&S::logonTime}),                // 44 time of this call; defaulted when empty
    same(Text{&S::lastCallTime}),             // 45
    same(Number32{&S::maxDailyFiles}),        // 46
    same(Number32{&S::filesToday}),           // 47
    same(Number32{&S::totalUploadK}),         // 48
    same(Number32{&S::totalDownloadK}),       // 49
    same(Text{&S::userComment}),              // 50
    same(Number16{&S::doorsOpened}),          // 51
    same(Number32{&S::messagesLeft}),         // 52
};

// Port 1 to 15 is a serial port; anything else (COM0, COM16, LOCAL) is a
// session at the sysop's keyboard.
void applyPortRule(Session& s) {
    if (upperCased(s.comPortText) == "LOCAL") s.comPortText = "COM0:";
    if (applyPortLine(s, s.comPortText)) s.baudRate = s.baudRateText;
}

// MM/DD/YY becomes MM-DD-YY. A missing date stays empty rather than turning
// into a bare "--" that would go back to the BBS.
void convertLastDateCalled(Session& s) {
    const std::string& d = s.lastDateCalled;
    if (d.empty()) return;
    s.lastDateCalled = mid(d, 1, 2) + "-" + mid(d, 4, 2) + "-" + right(d, 2);
}

void applyGraphicsMode(Session& s) {
    s.graphicsMode = upperCased(s.graphicsMode);
    s.ansiRequested = s.graphicsMode == "GR" || s.graphicsMode == "RIP" ? -1 : 0;
}

void settleLogonTime(Door& door) {
    Session& s = door.session;
    if (s.logonTime.empty()) s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
}

void afterReading(Door& door, const DropLines&) {
    Session& s = door.session;
    applyPortRule(s);
    convertLastDateCalled(s);
    applyGraphicsMode(s);
    settleLogonTime(door);
}

// Lines 1 to 32 always go back; the directory lines and all after them
// only while the BBS gave both directories.
size_t linesToWrite(const Session& s) {
    if (s.mainDirPath.empty()) return 32;
    if (s.genDirPath.empty()) return 33;
    return doorSysLines;
}

void beforeWriting(const Session& s, DropLines& lines) {
    lines.resize(linesToWrite(s));
    lines[conferenceLine - 1] = withoutLeadingBlanks(lines[conferenceLine - 1]);
}

const LineFormat doorSys{
    .kind = DropFileKind::doorSys,
    .readerLocation = 30,
    .writerLocation = 9919,
    .rows = doorSysTable,
    .linesRead = doorSysLines,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readDoorSys(Door& door) { readLineFormat(door, doorSys); }

void writeDoorSys(Door& door) { writeLineFormat(door, doorSys); }

}  // namespace dropfiles
