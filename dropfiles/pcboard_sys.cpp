// PCBOARD.SYS: one 128-byte record. The door keeps the record as read and
// hands it back with only its own fields replaced, so everything it does not
// know about reaches the BBS unchanged.
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <array>

#include "dropfiles/caller_log.h"
#include "dropfiles/common.h"
#include "dropfiles/pcboard_dat.h"
#include "dropfiles/pcboard_user.h"
#include "dropfiles/record_fields.h"
#include "dropfiles/session_names.h"
#include "platform/record_file.h"
#include "session/text.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr int16_t dropRecordLocation = 50;
constexpr int16_t userRecordLocation = 70;
constexpr int16_t writerLocation = 9921;

// Offsets of the fields the door handles in its own steps.
constexpr size_t errorCorrectedAt = 9, graphicsAt = 11;
constexpr size_t portRateAt = 13, connectRateAt = 18, rateWidth = 5;
constexpr size_t kBytesAllowedAt = 63, languageAt = 80, languageWidth = 4;
constexpr size_t nodeAt = 111, portDigitAt = 125;

constexpr uint8_t blank = ' ';

using S = Session;
using R = FieldReading;
using W = FieldWriting;
// The four switches and the sysop flag: read, handed back, and all that a
// logoff record holds.
const RecordRow switchesTable[] = {
    {0, 2, &S::localDisplay, R::flag, W::flag},
    {2, 2, &S::printerOn, R::flag, W::flag},
    {4, 2, &S::pageBell, R::flag, W::flag},
    {6, 2, &S::callerAlarm, R::flag, W::flag},
    {8, 1, &S::pcbSysopFlag, R::stripped, W::text},
};
const RecordRow connectionTable[] = {
    {11, 1, &S::graphicsMode, R::none, W::text},
    {12, 1, &S::nodeChatFlag, R::text, W::text},
    {23, 2, &S::userRecordNumber, R::int16},
    {25, 15, &S::firstName, R::stripped},
    {52, 2, &S::logonMinute, R::int16},
    {54, 2, &S::minutesUsed, R::none, W::int16},
    {56, 5, &S::logonTime, R::text},
    {61, 2, &S::timeAllowed, R::int16},
    {65, 1, &S::currentConference, R::text},
    {109, 2, &S::minutesLeft, R::int16},
    {109, 2, &S::minutesRemaining, R::none, W::int16},
};
// What USERS.SYS carries itself and PCBOARD.SYS gives only for its own kind.
const RecordRow callerTable[] = {
    {40, 12, &S::userPassword, R::stripped},
    {54, 2, &S::minutesUsed, R::int16},
    {80, languageWidth, &S::pcbLanguage, R::text},
    {84, 25, &S::userName, R::stripped},
};

void takeSwitches(Session& s, RecordBytes r) {
    takeRecordFields(s, r, switchesTable);
    s.errorCorrected = flagAt(r, errorCorrectedAt) == -1 ? 1 : 0;
    const bool colour = textAt(r, graphicsAt, 1) == "Y";
    // Built as one character: GCC 12 at -O2 warns falsely on assigning a literal here.
    s.graphicsMode = std::string(1, colour ? 'Y' : 'N');
    s.ansiRequested = colour ? -1 : 0;
}

void takeConnection(Session& s, RecordBytes r) {
    takeRecordFields(s, r, connectionTable);
    s.bytesAllowed = int32_t(int16At(r, kBytesAllowedAt)) * 1024;
    s.nodeNumber = pcbSysNode(s);
    s.comPort = numberToInt16(textAt(r, portDigitAt, 1));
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
    if (fields == PcbSysFields::all) takeRecordFields(s, r, callerTable);
}

void writePcbSysReturn(Door& door, const std::string& path, PcbSysFields fields) {
    Session& s = door.session;
    const RecordSpace r = s.pcbSysRecord;
    putRecordFields(r, s, switchesTable);
    putRecordFields(r, s, connectionTable);
    s.bytesAllowed /= 1024;  // the session keeps the allowance in K from here on
    putInt16(r, kBytesAllowedAt, s.bytesAllowed);
    if (fields == PcbSysFields::all) putText(r, languageAt, languageWidth, trimmed(s.pcbLanguage));
    door.os.files.writeRecord(path, 1, r);
}

void writePcbSysLogoff(Door& door, const std::string& path) {
    const Session& s = door.session;
    std::array<uint8_t, 128> record;
    record.fill(blank);
    putRecordFields(record, s, switchesTable);
    door.os.files.writeRecord(path, 1, record);
}

void readPcboardSys(Door& door) {
    ReaderTrap trap(door, DropFileKind::pcboardSys, dropRecordLocation);
    Session& s = door.session;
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

}  // namespace dropfiles
