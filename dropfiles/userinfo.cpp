// USERINFO.DAT: 19 lines, one value each, read over what the DOOR.SYS beside
// it gave. One table says which session field every line fills and what goes
// back on it; the logon time is derived after the table.
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "platform/text_file.h"
#include "vantry/text.h"
#include "vantry/trap.h"

namespace vantry {
namespace {

constexpr int16_t userinfoKind = 8;
constexpr int16_t readerLocation = 75;
constexpr int16_t writerLocation = 9923;
constexpr size_t userinfoLines = 19;
constexpr size_t userinfoNameLength = 12;  // "USERINFO.DAT"

struct UserinfoLine {
    Field read;
    Field written;
};

constexpr UserinfoLine same(Field field) { return {field, field}; }

using S = Session;
const UserinfoLine userinfoTable[userinfoLines] = {
    same(Text{&S::userName}),                                     // 1
    same(Text{&S::baudRate}),                                     // 2 connect rate
    same(Text{&S::callinfoLine27}),                               // 3
    same(Text{&S::ansiSupportedText}),                            // 4
    same(YesNo{&S::errorCorrected, 1}),                           // 5 error-correcting link
    same(Text{&S::logonStamp}),                                   // 6 logon time and date
    same(Text{&S::callinfoLine10}),                               // 7
    {Number16{&S::minutesLeft}, Number16{&S::minutesRemaining}},  // 8 minutes left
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

void readUserinfo(Door& door) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(readerLocation);
    Session& s = door.session;
    s.dropFileKind = userinfoKind;
    checkDropFileExists(door, readerLocation);

    const std::vector<std::string> lines = readDropLines(door, userinfoLines);
    for (size_t i = 0; i < userinfoLines; ++i) storeField(s, userinfoTable[i].read, lines[i]);
    settleLogonTime(s);
}

void writeUserinfo(Door& door) {
    Trap trap(door, TrapGroup::dropWriter);
    trap.at(writerLocation);
    const Session& s = door.session;

    std::vector<std::string> lines;
    for (const UserinfoLine& line : userinfoTable) lines.push_back(fieldText(s, line.written));
    lines.back() = trimmed(lines.back());
    // Written beside the old file and renamed over it, so that a failed
    // write leaves the BBS its old USERINFO.DAT whole.
    platform::rewriteTextFile(door.os.files, s.dropFilePath, lines);
}

}  // namespace vantry
