// USERINFO.DAT: 19 lines, one value each, read over what the DOOR.SYS beside
// it gave. The table says which session field every line fills and what goes
// back on it; the logon time is derived after the table.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <algorithm>
#include <string>

#include "dropfiles/line_fields.h"
#include "session/door.h"
#include "session/text.h"

namespace dropfiles {
namespace {

constexpr size_t userinfoLines = 19;
constexpr size_t userinfoNameLength = 12;  // "USERINFO.DAT"

using S = Session;
const LineRow userinfoTable[userinfoLines] = {
    same(Text{&S::userName}),                                     // 1
    same(Text{&S::baudRate}),                                     // 2 connect rate
    same(Text{&S::callinfoLine27}),                               // 3
    same(Text{&S::ansiSupportedText}),                            // 4
    same(YesNo{&S::errorCorrected, 1}),                           // 5 error-correcting link
    same(Text{&S::logonStamp}),                                   // 6 logon time and date
    same(Text{&S::callinfoLine10}),                               // 7
    minutesLeftLine(),                                            // 8
    same(Text{&S::userinfoLine9}),                                // 9
    same(Number16{&S::userinfoValue10}),                          // 10
    same(Number16{&S::userinfoValue11}),                          // 11
    same(Text{&S::userinfoLine12}),                               // 12
    same(Number16{&S::userinfoValue13}),                          // 13
    same(Text{&S::callinfoLine36}),                               // 14
    same(Text{&S::userAlias}),                                    // 15
    same(Text{&S::logoffFlagText}),                               // 16 "Y" once the caller is logged off
    same(Number32{&S::userinfoValue17}),                          // 17
    same(Number32{&S::userinfoValue18}),                          // 18
    same(Text{&S::lastScanDate}),                                 // 19
};

// The logon stamp begins with the time of the call. A stamp with no time
// keeps the logon time DOOR.SYS gave, so that the minutes used are not
// counted from midnight.
void settleLogonTime(Session& s) {
    const std::string time = trimmed(s.logonStamp.substr(0, 5));
    if (time.empty()) return;
    s.logonTime = time;
    setLogonMinute(s);
}

void afterReading(Door& door, const DropLines&) { settleLogonTime(door.session); }

void beforeWriting(const Session&, DropLines& lines) { lines.back() = trimmed(lines.back()); }

const LineFormat userinfo{
    .kind = DropFileKind::userinfo,
    .readerLocation = 75,
    .writerLocation = 9923,
    .rows = userinfoTable,
    .linesRead = userinfoLines,
    .afterReading = afterReading,
    .beforeWriting = beforeWriting,
};

}  // namespace

void readUserinfoWithDoorSys(Door& door) {
    Session& s = door.session;
    const std::string userinfoPath = s.dropFilePath;
    const size_t nameLength = std::min(userinfoNameLength, userinfoPath.size());
    s.dropFilePath = userinfoPath.substr(0, userinfoPath.size() - nameLength) + "DOOR.SYS";
    readDoorSys(door);
    s.dropFilePath = userinfoPath;
    readUserinfo(door);
}

void readUserinfo(Door& door) { readLineFormat(door, userinfo); }

// USERINFO.DAT alone: the DOOR.SYS beside it is left as it was.
void writeUserinfo(Door& door) { writeLineFormat(door, userinfo); }

}  // namespace dropfiles
