// TRIBBS.SYS: one table says which session field each line fills, whether
// its blanks are stripped first, and what goes back on it. The rate lines
// and the two names are converted after the table.
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"

#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "platform/text_file.h"
#include "vantry/text.h"
#include "vantry/time_of_day.h"
#include "vantry/trap.h"

namespace vantry {
namespace {

constexpr int16_t tribbsKind = 10;
constexpr int16_t readerLocation = 73;
constexpr int16_t writerLocation = 9950;
constexpr size_t tribbsLines = 18;
constexpr size_t rateLine = 13;
constexpr size_t lockedRateLine = 14;

struct TribbsLine {
    Field read;
    Field written;
    bool stripped = false;  // blanks on both sides removed before use
};

TribbsLine asRead(Field field) { return {field, field, false}; }
TribbsLine stripped(Field field) { return {field, field, true}; }

using S = Session;
const TribbsLine tribbsTable[tribbsLines] = {
    asRead(Number16{&S::userRecordNumber}),                              // 1
    asRead(Text{&S::userName}),                                          // 2 gives the first name
    asRead(Text{&S::userPassword}),                                      // 3
    asRead(Number32{&S::securityLevel}),                                 // 4
    stripped(Text{&S::expertMode}),                                      // 5
    stripped(YesNo{&S::ansiActive}),                                     // 6 as the session ends
    {Number16{&S::minutesLeft}, Number16{&S::minutesRemaining}, false},  // 7 minutes left
    asRead(Text{&S::homePhone}),                                         // 8
    asRead(Text{&S::userCity}),                                          // 9
    asRead(Text{&S::birthDate}),                                         // 10
    asRead(Number16{&S::nodeNumber}),                                    // 11
    asRead(Number16{&S::comPort}),                                       // 12 a plain port number
    asRead(Text{&S::baudRate}),                                          // 13 connect rate, "0" for local
    asRead(Text{&S::lockedBaudRate}),                                    // 14 port rate, "0" for the connect rate
    asRead(Text{&S::tribbsLine15}),                                      // 15
    stripped(YesNo{&S::errorCorrected}),                                 // 16 error-correcting link
    asRead(Text{&S::bbsName}),                                           // 17
    stripped(Text{&S::sysopFullName}),                                   // 18 gives the sysop's two names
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

std::string rateText(const std::string& rate) { return rate == "LOCAL" ? "0" : rate; }

}  // namespace

void readTribbs(Door& door) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(readerLocation);
    Session& s = door.session;
    s.dropFileKind = tribbsKind;
    checkDropFileExists(door, readerLocation);

    const std::vector<std::string> lines = readDropLines(door, tribbsLines, false);
    for (size_t i = 0; i < tribbsLines; ++i) {
        const TribbsLine& line = tribbsTable[i];
        storeField(s, line.read, line.stripped ? trimmed(lines[i]) : lines[i]);
    }
    applyRates(s);
    applyNames(s);
    setDefaults(door);
}

void writeTribbs(Door& door) {
    Trap trap(door, TrapGroup::dropWriter);
    trap.at(writerLocation);
    const Session& s = door.session;

    std::vector<std::string> lines;
    for (const TribbsLine& line : tribbsTable) lines.push_back(fieldText(s, line.written));
    lines[rateLine - 1] = rateText(s.baudRate);
    lines[lockedRateLine - 1] = rateText(s.lockedBaudRate);
    // Written beside the old file and renamed over it, so that a failed
    // write leaves the BBS its old TRIBBS.SYS whole.
    platform::rewriteTextFile(door.os.files, s.dropFilePath, lines);
}

}  // namespace vantry
