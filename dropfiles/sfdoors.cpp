// SFDOORS.DAT: the table says which session field each of the 32 fixed
// lines fills and what goes back on it; the lines converted on the way in and
// out (the rate, the switches, the logon time, line 16 and the optional last
// line) are handled after the table. The download counts of lines 27 and 28
// are written by real BBSes beyond 32 bits; such a count is kept as its line
// and goes back as it came.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <limits>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "session/text.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr size_t fixedLines = 32;
constexpr size_t rateLine = 5;
constexpr size_t line16 = 16;
constexpr size_t errorCorrectedLine = 21;
constexpr size_t optionalLine = 33;

// Line 16 is held in seconds; the file counts it in minutes.
constexpr int32_t line16Scale = 60;

LineRow count(Field field) { return same(field, LineRule::keptWhenTooLarge); }

using S = Session;
const LineRow sfdoorsTable[fixedLines] = {
    same(Number16{&S::userRecordNumber, &S::userRecordText}),                         // 1
    same(Text{&S::userName}),                                     // 2
    same(Text{&S::userPassword}),                                 // 3
    same(Text{&S::firstName}),                                    // 4
    same(Text{&S::baudRate}),                                     // 5 connect rate, "0" for local
    same(Number16{&S::comPort}),                                  // 6 a plain port number
    minutesLeftLine(),                                            // 7
    same(Number32{&S::sfdoorsLine8}),                             // 8
    same(Text{&S::sfdoorsLine9}),                                 // 9
    same(Text{&S::sfAnsiText}),                                   // 10 TRUE turns ANSI on
    same(Number32{&S::securityLevel}),                            // 11
    same(Number32{&S::totalUploads}),                             // 12
    same(Number32{&S::totalDownloads}),                           // 13
    same(Number16{&S::timeAllowed}),                              // 14
    same(Number32{&S::logonSeconds}),                             // 15 logon, seconds since midnight
    same(Number32{&S::sfdoorsLine16}),                            // 16 minutes, held in seconds
    same(Text{&S::sfdoorsLine17}),                                // 17
    same(Text{&S::sfdoorsLine18}),                                // 18
    same(Text{&S::sfdoorsLine19}),                                // 19
    same(Text{&S::sfdoorsLine20}),                                // 20
    ownStep,                                                      // 21 error-correcting link
    same(Text{&S::sfdoorsLine22}),                                // 22
    same(Text{&S::sfdoorsLine23}),                                // 23
    same(Number16{&S::nodeNumber}),                               // 24
    same(Number32{&S::sfdoorsLine25}),                            // 25
    same(Number32{&S::filesToday}),                               // 26
    count(Number32{&S::maxDailyDownloadK}),                       // 27
    count(Number32{&S::dailyDownloadK}),                          // 28
    same(Number32{&S::totalUploadK}),                             // 29
    same(Number32{&S::totalDownloadK}),                           // 30
    same(Text{&S::homePhone}),                                    // 31
    same(Text{&S::userCity}),                                     // 32
};

bool readsTrue(const std::string& line) { return upperCased(line) == "TRUE"; }

// The file carries no date of the last call and its logon time only in
// seconds, so the session starts from today and the time the door started.
void setDefaults(Door& door) {
    Session& s = door.session;
    s.localDisplay = -1;
    const std::string today = todayDate(door);  // MM-DD-YYYY
    s.lastDateCalled = today.substr(0, 6) + right(today, 2);
    s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
    s.timesOn = 1;
}

// Any rate whose number is 0 ("0", "LOCAL", nothing at all) is a session at
// the sysop's keyboard.
void applyRate(Session& s) {
    if (numberToInt32(s.baudRate) == 0) s.baudRate = "LOCAL";
}

void applyAnsi(Session& s) {
    if (!readsTrue(s.sfAnsiText)) return;
    s.ansiActive = -1;
    s.ansiRequested = -1;
}

// "9:5" for five past nine: the digits as they come, without leading zeros.
// logonMinute keeps the time the door started, which its time accounting
// counts from.
void applyLogonSeconds(Session& s) {
    const int32_t hours = s.logonSeconds / 3600;
    const int32_t minutes = s.logonSeconds % 3600 / 60;
    s.logonTime = std::to_string(hours) + ":" + std::to_string(minutes);
}

void scaleLine16(Session& s) {
    constexpr int32_t limit = std::numeric_limits<int32_t>::max() / line16Scale;
    if (s.sfdoorsLine16 > limit || s.sfdoorsLine16 < -limit) fail(error::overflow);
    s.sfdoorsLine16 *= line16Scale;
}

// Only a TRUE line says anything; otherwise the field keeps what it had.
void applyErrorCorrected(Session& s, const std::string& line) {
    if (readsTrue(line)) s.errorCorrected = 1;
}

void afterReading(Door& door, const DropLines& lines) {
    Session& s = door.session;
    applyRate(s);
    applyAnsi(s);
    applyLogonSeconds(s);
    scaleLine16(s);
    applyErrorCorrected(s, lines[errorCorrectedLine - 1]);
    if (!lines[optionalLine - 1].empty()) s.optionalLastLine = lines[optionalLine - 1];
}

void beforeWriting(const Session& s, DropLines& lines) {
    if (s.baudRate == "LOCAL") lines[rateLine - 1] = '0';
    lines[line16 - 1] = std::to_string(s.sfdoorsLine16 / line16Scale);
    lines[errorCorrectedLine - 1] = s.errorCorrected == 1 ? "TRUE" : "FALSE";
    if (!s.optionalLastLine.empty()) lines.push_back(s.optionalLastLine);
}

const LineFormat sfdoors{
    .kind = DropFileKind::sfdoors,
    .readerLocation = 120,
    .writerLocation = 9922,
    .rows = sfdoorsTable,
    .linesRead = optionalLine,
    .beforeReading = setDefaults,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readSfdoors(Door& door) { readLineFormat(door, sfdoors); }

void writeSfdoors(Door& door) { writeLineFormat(door, sfdoors); }

}  // namespace dropfiles
