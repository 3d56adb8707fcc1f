// CALLINFO.BBS: up to 36 lines, one value each. The table says which session
// field every line fills and what goes back on it; lines 31 to 36 are not
// written by every BBS and change their field only when present. The rate
// code, the local markers, the port, the node and the few values derived
// from other lines are handled after the table, in the order of their lines,
// so that a later line still overrides an earlier one.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <string>

#include "dropfiles/line_fields.h"
#include "dropfiles/port_text.h"
#include "session/door.h"
#include "session/text.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr size_t callinfoLines = 36;
constexpr size_t rateLine = 2;
constexpr size_t connectLine = 33;
constexpr size_t nodeLine = 35;

LineRow optional(Field field) { return same(field, LineRule::onlyWhenPresent); }

using S = Session;
const LineRow callinfoTable[callinfoLines] = {
    same(Text{&S::userName}),                                     // 1
    same(Text{&S::baudRate}),                                     // 2 rate code, decoded after the table
    same(Text{&S::userCity}),                                     // 3
    same(Number32{&S::securityLevel}),                            // 4
    minutesLeftLine(),                                            // 5
    same(Text{&S::graphicsMode}),                                 // 6 "COLOR" or not
    same(Text{&S::userPassword}),                                 // 7
    same(Number16{&S::userRecordNumber, &S::userRecordText}),                         // 8
    same(Number16{&S::minutesUsed}),                              // 9
    same(Text{&S::callinfoLine10}),                               // 10
    same(Text{&S::logonStamp}),                                   // 11 begins with the logon time
    same(Text{&S::conferencesJoined}),                            // 12
    same(Number32{&S::filesToday}),                               // 13
    same(Number32{&S::maxDailyDownloadK}),                        // 14
    same(Number32{&S::dailyDownloadK}),                           // 15
    same(Number32{&S::callinfoLine16}),                           // 16
    same(Text{&S::homePhone}),                                    // 17
    same(Text{&S::lastCallStamp}),                                // 18 begins with MM/DD/YY
    same(Text{&S::expertMode}),                                   // 19
    same(Text{&S::defaultProtocol}),                              // 20
    same(Text{&S::lastScanDate}),                                 // 21
    same(Number16{&S::timesOn}),                                  // 22
    same(Number16{&S::pageLength}),                               // 23
    same(Text{&S::callinfoLine24}),                               // 24
    same(Number32{&S::totalUploads}),                             // 25
    same(Number32{&S::totalDownloads}),                           // 26
    same(Text{&S::callinfoLine27}),                               // 27
    same(Text{&S::callinfoLine28}),                               // 28 "LOCAL" for a session at the keyboard
    same(Text{&S::comPortText}),                                  // 29 port
    same(Text{&S::birthDate}),                                    // 30
    optional(Text{&S::lockedBaudRate}),                           // 31
    optional(Text{&S::callinfoLine32}),                           // 32
    optional(Text{&S::connectInfo}),                              // 33 "MNP" marks an error-correcting link
    optional(Text{&S::callinfoLine34}),                           // 34
    optional(Number16{&S::nodeNumber}),                           // 35
    optional(Text{&S::callinfoLine36}),                           // 36
};

struct RateCode {
    const char* code;
    const char* rate;
};

constexpr RateCode rateCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// A line 2 that is no code is a rate as it stands.
void decodeRate(Session& s) {
    for (const RateCode& c : rateCodes) {
        if (s.baudRate != c.code) continue;
        s.baudRate = c.rate;
        if (s.baudRate == "LOCAL") s.localMode = 1;
        return;
    }
}

// A rate without a code goes back as it is held, so that line 2 is never
// missing.
std::string rateCodeFor(const std::string& rate) {
    for (const RateCode& c : rateCodes) {
        if (rate == c.rate) return c.code;
    }
    return rate;
}

void applyGraphicsMode(Session& s) { s.ansiRequested = s.graphicsMode == "COLOR" ? -1 : 0; }

// The logon stamp begins with the time of the call. WWIV writes a bare "0"
// there: with no hours and minutes to read, the call is taken to begin now,
// as in the formats that carry no logon time, rather than at midnight,
// which would show every minute of the day so far as used and hand that
// back to the BBS on line 9.
void settleLogonTime(Door& door) {
    Session& s = door.session;
    s.logonTime = trimmed(s.logonStamp.substr(0, 5));
    if (s.logonTime.find(':') == std::string::npos) s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
}

// "03/14/94 00:01" gives 03-14-94; the stamp itself goes back unchanged.
void convertLastDateCalled(Session& s) {
    s.lastDateCalled = s.lastCallStamp.substr(0, 8);
    for (char& c : s.lastDateCalled) {
        if (c == '/') c = '-';
    }
}

void applyLocalMarker(Session& s) {
    if (upperCased(s.callinfoLine28) != "LOCAL") return;
    s.baudRate = "LOCAL";
    s.localMode = 1;
}

// Only a line 33 that is present can mark the link.
void applyConnectLine(Session& s, const std::string& line) {
    if (line.find("MNP") != std::string::npos) s.errorCorrected = -1;
}

// Line 30 ends the lines every BBS writes and sets node 1; a line 35 that is
// present gives the node instead, never below 1.
void settleNodeNumber(Session& s, const std::string& nodeText) {
    if (nodeText.empty() || s.nodeNumber < 1) s.nodeNumber = 1;
}

void afterReading(Door& door, const DropLines& lines) {
    Session& s = door.session;
    decodeRate(s);
    applyGraphicsMode(s);
    settleLogonTime(door);
    convertLastDateCalled(s);
    applyLocalMarker(s);
    applyPortText(s, s.comPortText);
    applyConnectLine(s, lines[connectLine - 1]);
    settleNodeNumber(s, lines[nodeLine - 1]);
    s.localDisplay = -1;
}

void beforeWriting(const Session& s, DropLines& lines) { lines[rateLine - 1] = rateCodeFor(s.baudRate); }

const LineFormat callinfo{
    .kind = DropFileKind::callinfo,
    .readerLocation = 20,
    .writerLocation = 9917,
    .rows = callinfoTable,
    .linesRead = callinfoLines,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readCallinfo(Door& door) { readLineFormat(door, callinfo); }

// All 36 lines, under the name the BBS gave the file.
void writeCallinfo(Door& door) { writeLineFormat(door, callinfo); }

}  // namespace dropfiles
