// DORINFOx.DEF: 13 lines, one value each. The table says which session field
// every line fills and what goes back on it; the port, the rate, the names,
// the graphics switch and the node are derived after the table, and the
// format carries no logon time, call count or last call date of its own.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <string>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "dropfiles/port_text.h"
#include "session/door.h"
#include "session/text.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr size_t dorinfoLines = 13;
constexpr size_t portLine = 4;
constexpr size_t securityLine = 11;
constexpr size_t minutesLine = 12;
constexpr size_t nameTailLength = 12;  // "DORINFOn.DEF"
constexpr size_t nodeDigitInTail = 8;  // the n of DORINFOn.DEF

using S = Session;
const LineRow dorinfoTable[dorinfoLines] = {
    same(Text{&S::bbsName}),             // 1
    same(Text{&S::dorinfoSysopFirst}),   // 2
    same(Text{&S::dorinfoSysopLast}),    // 3
    same(Text{&S::comPortText}),         // 4 port; "COM0" goes back when local
    same(Text{&S::dorinfoBaudLine}),     // 5 "38400 BAUD,N,8,1"
    same(Text{&S::recordLockingText}),   // 6
    same(Text{&S::firstName}),           // 7
    same(Text{&S::lastName}),            // 8
    same(Text{&S::userCity}),            // 9
    same(Text{&S::graphicsMode}),        // 10 "0" is no colour
    same(Number32{&S::securityLevel}),   // 11
    minutesLeftLine(),                   // 12
    same(Text{&S::optionalLastLine}),    // 13 only some BBSes write it
};

// The rate is the first word of the rate line; a line of one word gives
// none. It is taken before the port is judged, so that a local port still
// ends as "LOCAL".
void applyRateLine(Session& s) {
    const size_t blank = s.dorinfoBaudLine.find(' ');
    if (blank != std::string::npos) s.baudRate = s.dorinfoBaudLine.substr(0, blank);
}

void applyPortRule(Session& s) {
    if (applyPortText(s, s.comPortText)) s.localMode = 0;
}

// An alias with no last name gives "NIGHTHAWK " with its blank, as the
// account file names such callers.
void joinUserName(Session& s) { s.userName = s.firstName + " " + s.lastName; }

void applyGraphicsMode(Session& s) { s.ansiRequested = s.graphicsMode == "0" ? 0 : -1; }

// DORINFO.DEF, DORINFOA.DEF and the like name no node: node 1.
void nodeFromFileName(Session& s) {
    s.nodeNumber = numberToInt16(mid(right(s.dropFilePath, nameTailLength), nodeDigitInTail, 1));
    if (s.nodeNumber < 1) s.nodeNumber = 1;
}

void defaultWhatTheFormatLacks(Door& door) {
    Session& s = door.session;
    s.localDisplay = -1;
    s.lockedBaudRate = s.baudRate;
    s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
    s.timesOn = 1;
    s.lastDateCalled = "01-01-80";
}

void afterReading(Door& door, const DropLines&) {
    Session& s = door.session;
    applyRateLine(s);
    applyPortRule(s);
    joinUserName(s);
    applyGraphicsMode(s);
    nodeFromFileName(s);
    defaultWhatTheFormatLacks(door);
}

// BBSes that read DORINFOx.DEF expect a blank before a number that has no
// sign.
std::string withSignPlace(int32_t number) { return std::string(number < 0 ? "" : " ").append(std::to_string(number)); }

void beforeWriting(const Session& s, DropLines& lines) {
    lines[0] = trimmed(s.bbsName);
    if (s.localMode == 1) lines[portLine - 1] = "COM0";
    lines[securityLine - 1] = withSignPlace(s.securityLevel);
    lines[minutesLine - 1] = withSignPlace(s.minutesRemaining);
    if (s.optionalLastLine.empty()) lines.pop_back();
}

const LineFormat dorinfo{
    .kind = DropFileKind::dorinfo,
    .readerLocation = 40,
    .writerLocation = 9920,
    .rows = dorinfoTable,
    .linesRead = dorinfoLines,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readDorinfo(Door& door) { readLineFormat(door, dorinfo); }

// Under the name the BBS gave it: dorinfo1.def stays lower case.
void writeDorinfo(Door& door) { writeLineFormat(door, dorinfo); }

}  // namespace dropfiles
