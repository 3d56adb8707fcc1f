// TRIBBS.SYS: up to 18 lines, mostly used as the BBS wrote them. The table
// says which session field each line fills, whether its blanks are stripped
// first, and what goes back on it. The rate lines and the two names are
// converted after the table.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <string>

#include "dropfiles/line_fields.h"
#include "session/door.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr size_t tribbsLines = 18;
constexpr size_t rateLine = 13;
constexpr size_t lockedRateLine = 14;

LineRow asRead(Field field) { return same(field); }
LineRow stripped(Field field) { return same(field, LineRule::stripped); }

using S = Session;
const LineRow tribbsTable[tribbsLines] = {
    asRead(Number16{&S::userRecordNumber, &S::userRecordText}),  // 1
    asRead(Text{&S::userName}),              // 2 gives the first name
    asRead(Text{&S::userPassword}),          // 3
    asRead(Number32{&S::securityLevel}),     // 4
    stripped(Text{&S::expertMode}),          // 5
    stripped(YesNo{&S::ansiActive}),         // 6 as the session ends
    minutesLeftLine(),                       // 7
    asRead(Text{&S::homePhone}),             // 8
    asRead(Text{&S::userCity}),              // 9
    asRead(Text{&S::birthDate}),             // 10
    asRead(Number16{&S::nodeNumber}),        // 11
    asRead(Number16{&S::comPort}),           // 12 a plain port number
    asRead(Text{&S::baudRate}),              // 13 connect rate, "0" for local
    asRead(Text{&S::lockedBaudRate}),        // 14 port rate, "0" for the connect rate
    asRead(Text{&S::tribbsLine15}),          // 15
    stripped(YesNo{&S::errorCorrected}),     // 16 error-correcting link
    asRead(Text{&S::bbsName}),               // 17
    stripped(Text{&S::sysopFullName}),       // 18 gives the sysop's two names
};

// Only a rate of exactly "0" means local; "0 " is left as the BBS wrote it.
void applyRates(Session& s) {
    if (s.baudRate == "0") s.baudRate = "LOCAL";
    if (s.lockedBaudRate == "0") s.lockedBaudRate = s.baudRate;
}

// A one-word name says nothing about first and last names, so the fields
// keep what they had.
void applyNames(Session& s) {
    const size_t userBlank = s.userName.find(' ');
    if (userBlank != std::string::npos) s.firstName = s.userName.substr(0, userBlank);
    const size_t sysopBlank = s.sysopFullName.find(' ');
    if (sysopBlank == std::string::npos) return;
    s.sysopFirstName = s.sysopFullName.substr(0, sysopBlank);
    s.sysopLastName = s.sysopFullName.substr(sysopBlank + 1);
}

// The file carries no date of the last call and no logon time: the session
// counts from the time the door started.
void setDefaults(Door& door) {
    Session& s = door.session;
    s.localDisplay = -1;
    s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
    s.timesOn = 1;
    s.lastDateCalled = "01-01-80";
}

void afterReading(Door& door, const DropLines&) {
    applyRates(door.session);
    applyNames(door.session);
    setDefaults(door);
}

std::string rateText(const std::string& rate) { return rate == "LOCAL" ? "0" : rate; }

void beforeWriting(const Session& s, DropLines& lines) {
    lines[rateLine - 1] = rateText(s.baudRate);
    lines[lockedRateLine - 1] = rateText(s.lockedBaudRate);
}

const LineFormat tribbs{
    .kind = DropFileKind::tribbs,
    .readerLocation = 73,
    .writerLocation = 9950,
    .rows = tribbsTable,
    .linesRead = tribbsLines,
    .linesStripped = false,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readTribbs(Door& door) { readLineFormat(door, tribbs); }

void writeTribbs(Door& door) { writeLineFormat(door, tribbs); }

}  // namespace dropfiles
