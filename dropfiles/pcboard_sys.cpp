// PCBOARD.SYS: one 128-byte record. The door keeps the record as read and
// hands it back with only its own fields replaced, so everything it does not
// know about reaches the BBS unchanged.
#include "dropfiles/getsys.h"
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/putsys.h"

#include <array>

#include "dropfiles/caller_log.h"
#include "dropfiles/common.h"
#include "dropfiles/pcboard_dat.h"
#include "dropfiles/pcboard_user.h"
#include "dropfiles/record_fields.h"
#include "platform/record_file.h"
#include "vantry/door.h"
#include "vantry/text.h"
#include "vantry/trap.h"

namespace vantry {
namespace {

constexpr int16_t pcboardSysKind = 1;
constexpr int16_t dropRecordLocation = 50;
constexpr int16_t userRecordLocation = 70;
constexpr int16_t writerLocation = 9921;

// Offsets of the record's fields.
constexpr size_t displayAt = 0, printerAt = 2, pageBellAt = 4, callerAlarmAt = 6;
constexpr size_t sysopFlagAt = 8, errorCorrectedAt = 9, graphicsAt = 11, nodeChatAt = 12;
constexpr size_t portRateAt = 13, connectRateAt = 18, rateWidth = 5;
constexpr size_t userRecordAt = 23, firstNameAt = 25, firstNameWidth = 15;
constexpr size_t passwordAt = 40, passwordWidth = 12;
constexpr size_t logonMinuteAt = 52, minutesUsedAt = 54, logonTimeAt = 56, logonTimeWidth = 5;
constexpr size_t timeAllowedAt = 61, kBytesAllowedAt = 63, conferenceAt = 65;
constexpr size_t languageAt = 80, languageWidth = 4, fullNameAt = 84, fullNameWidth = 25;
constexpr size_t minutesLeftAt = 109, nodeAt = 111, portDigitAt = 125;

constexpr uint8_t blank = ' ';

void takeSwitches(Session& s, RecordBytes r) {
    s.localDisplay = flagAt(r, displayAt);
    s.printerOn = flagAt(r, printerAt);
    s.pageBell = flagAt(r, pageBellAt);
    s.callerAlarm = flagAt(r, callerAlarmAt);
    s.pcbSysopFlag = strippedAt(r, sysopFlagAt, 1);
    s.errorCorrected = flagAt(r, errorCorrectedAt) == -1 ? 1 : 0;
    const bool colour = textAt(r, graphicsAt, 1) == "Y";
    // Built as one character: GCC 12 at -O2 warns falsely on assigning a literal here.
    s.graphicsMode = std::string(1, colour ? 'Y' : 'N');
    s.ansiRequested = colour ? -1 : 0;
    s.nodeChatFlag = textAt(r, nodeChatAt, 1);
}

void takeConnection(Session& s, RecordBytes r) {
    s.userRecordNumber = int16At(r, userRecordAt);
    s.firstName = strippedAt(r, firstNameAt, firstNameWidth);
    s.logonMinute = int16At(r, logonMinuteAt);
    s.logonTime = textAt(r, logonTimeAt, logonTimeWidth);
    s.timeAllowed = int16At(r, timeAllowedAt);
    s.bytesAllowed = int32_t(int16At(r, kBytesAllowedAt)) * 1024;
    s.currentConference = textAt(r, conferenceAt, 1);
    s.minutesLeft = int16At(r, minutesLeftAt);
    s.nodeNumber = pcbSysNode(s);
    s.comPort = numberToInt16(textAt(r, portDigitAt, 1));
}

// What USERS.SYS carries itself and PCBOARD.SYS gives only for its own kind.
void takeCaller(Session& s, RecordBytes r) {
    s.userPassword = strippedAt(r, passwordAt, passwordWidth);
    s.minutesUsed = int16At(r, minutesUsedAt);
    s.pcbLanguage = textAt(r, languageAt, languageWidth);
    s.userName = strippedAt(r, fullNameAt, fullNameWidth);
}

void putSwitches(RecordSpace r, const Session& s) {
    putFlag(r, displayAt, s.localDisplay);
    putFlag(r, printerAt, s.printerOn);
    putFlag(r, pageBellAt, s.pageBell);
    putFlag(r, callerAlarmAt, s.callerAlarm);
    putText(r, sysopFlagAt, 1, s.pcbSysopFlag);
}

}  // namespace

int16_t pcbSysNode(const Session& s) {
    // A board without nodes leaves the byte blank; read as its code it would
    // send the caller log to a file of node 32.
    const uint8_t node = s.pcbSysRecord[nodeAt];
    return node == blank ? 0 : node;
}

void readPcbSysRecord(Door& door, const std::string& path, PcbSysFields fields) {
    Session& s = door.session;
    door.os.files.readRecord(path, 1, s.pcbSysRecord);
    const RecordBytes r = s.pcbSysRecord;
    s.baudRate = upperCased(strippedAt(r, connectRateAt, rateWidth));
    s.lockedBaudRate = strippedAt(r, portRateAt, rateWidth);
    if (s.baudRate.empty()) terminate(door);

    takeSwitches(s, r);
    takeConnection(s, r);
    if (fields == PcbSysFields::all) takeCaller(s, r);
}

void writePcbSysReturn(Door& door, const std::string& path, PcbSysFields fields) {
    Session& s = door.session;
    const RecordSpace r = s.pcbSysRecord;
    putSwitches(r, s);
    putText(r, graphicsAt, 1, s.graphicsMode);
    putText(r, nodeChatAt, 1, s.nodeChatFlag);
    s.bytesAllowed /= 1024;  // the session keeps the allowance in K from here on
    putInt16(r, kBytesAllowedAt, s.bytesAllowed);
    putInt16(r, minutesUsedAt, s.minutesUsed);
    if (fields == PcbSysFields::all) putText(r, languageAt, languageWidth, trimmed(s.pcbLanguage));
    putInt16(r, minutesLeftAt, s.minutesRemaining);
    door.os.files.writeRecord(path, 1, r);
}

void writePcbSysLogoff(Door& door, const std::string& path) {
    const Session& s = door.session;
    std::array<uint8_t, 128> record;
    record.fill(blank);
    putSwitches(record, s);
    door.os.files.writeRecord(path, 1, record);
}

void readPcboardSys(Door& door) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(dropRecordLocation);
    Session& s = door.session;
    s.dropFileKind = pcboardSysKind;
    checkDropFileExists(door, dropRecordLocation);
    readPcbSysRecord(door, s.dropFilePath, PcbSysFields::all);

    locatePcbDat(door);

    trap.at(userRecordLocation);
    readPcbUserRecord(door);
    takeUserRecordFields(s);
}

void writePcboardSys(Door& door) {
    Trap trap(door, TrapGroup::dropWriter);
    trap.at(writerLocation);
    Session& s = door.session;
    writePcbUserRecord(door);
    if (s.logoffRequested == 1) {
        writePcbSysLogoff(door, s.dropFilePath);
        logCallerOff(door);
    } else {
        writePcbSysReturn(door, s.dropFilePath, PcbSysFields::all);
    }
}

}  // namespace vantry
