// USERS.SYS: one record, kept whole as read and handed back with only the
// door's own fields replaced. PCBoard posts the whole record back into its
// user files, so every byte counts. Its fields are C strings: text is read
// with its NULs made blanks, and written NUL-padded with its terminator.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <cstdint>
#include <span>
#include <string>

#include "dropfiles/caller_log.h"
#include "dropfiles/common.h"
#include "dropfiles/day_number.h"
#include "dropfiles/pcboard_dat.h"
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/pcboard_user.h"
#include "dropfiles/record_fields.h"
#include "dropfiles/session_names.h"
#include "platform/dos.h"
#include "platform/record_file.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr int16_t pcbSysLocation = 80, userRecordLocation = 100, usersSysLocation = 110, layout15Location = 112;
constexpr int16_t writerUserRecordLocation = 9924, writerPcbSysLocation = 180;
constexpr int16_t writerLocation = 9930, writerLayout15Location = 9935;
constexpr int16_t layout15Version = 1500;
constexpr uint64_t pcbSysRecordLength = 128, aliasLayoutLength = 285;

// Offsets of the fields the door handles in its own steps.
constexpr size_t versionAt = 0, updatedMarkAt = 39;
constexpr size_t lastDateOnAt = 132, lastTimeOnAt = 134, timeWidth = 6;  // HH:MM and its terminator
constexpr size_t expertAt = 140, minutesTodayAt = 220, expirationAt = 222;
constexpr size_t aliasMarkAt = 258, aliasAt = 259, aliasWidth = 26;  // the terminator included

using S = Session;
using R = FieldReading;
using W = FieldWriting;
// The phones end with NULs too; kept, they would reach the PCBoard user
// file, whose fields are blank-padded. The caller's message counters go
// back as they came: zeroed, they would wipe the caller's totals on the BBS.
const RecordRow usersSysTable[] = {
    {40, 26, &S::userName, R::nulCleaned},
    {66, 25, &S::userCity, R::nulCleaned},
    {91, 13, &S::userPassword, R::nulCleaned},
    {104, 14, &S::dataPhone, R::nulCleaned},
    {118, 14, &S::homePhone, R::nulCleaned},
    {141, 1, &S::defaultProtocol, R::text, W::text},
    {145, 2, &S::securityLevel, R::int16, W::int16},
    {147, 2, &S::timesOn, R::int16},
    {149, 1, &S::pageLength, R::byte, W::byte},
    {150, 2, &S::totalUploads, R::int16, W::int16},
    {152, 2, &S::totalDownloads, R::int16, W::int16},
    {154, 4, &S::usersSysLong154, R::int32, W::int32},
    {158, 31, &S::userComment, R::nulCleaned},
    {220, 2, &S::elapsedTimeOn, R::int16},
    {226, 2, &S::userinfoValue10, R::int16, W::int16},
    {228, 4, &S::usersSysLong228, R::int32, W::int32},
    {232, 4, &S::usersSysLong232, R::int32, W::int32},
    {236, 1, &S::usersSysByte236, R::byte, W::byte},
    {254, 4, &S::messagesLeft, R::int32, W::int32},
};

// The version picks the layout, but one BBS writes a later version into a
// file of the short layout: a file too short for the long one is read and
// written with the short one, and never made longer.
bool hasAlias(Door& door) {
    const Session& s = door.session;
    return s.usersSysVersion >= layout15Version && door.os.files.fileLength(s.dropFilePath) >= aliasLayoutLength;
}

// The marker is a byte to the BBS (0 for none); a "0" character says the same.
bool aliasMarked(RecordBytes r) { return r[aliasMarkAt] != 0 && r[aliasMarkAt] != '0'; }

RecordSpace keptRecord(Door& door) {
    Session& s = door.session;
    if (hasAlias(door)) return s.usersSysRecord15;
    return s.usersSysRecord;
}

std::string pcbSysBeside(const Session& s) {
    const std::string& path = s.dropFilePath;
    return path.substr(0, path.size() > 9 ? path.size() - 9 : 0) + "PCBOARD.SYS";
}

// A PCBOARD.SYS too short for its record: the BBS did not set the node up
// for the door, which cannot serve the caller.
[[noreturn]] void endForShortPcbSys(Door& door) {
    showDropFileTrouble(door, "Error reading PCBOARD.SYS");
    terminate(door);
}

void takeFields(Door& door, RecordBytes r) {
    Session& s = door.session;
    takeRecordFields(s, r, usersSysTable);
    // Built as one character: GCC 12 at -O2 warns falsely on assigning a literal here.
    s.expertMode = std::string(1, r[expertAt] == 1 ? 'Y' : 'N');
    if (hasAlias(door)) s.userAlias = aliasMarked(r) ? nulCleanedAt(r, aliasAt, aliasWidth) : "";
}

// Minutes used today as the BBS counts them on: this call's minutes only
// when the caller leaves the BBS now.
int16_t minutesToday(const Session& s) {
    int32_t minutes = int32_t(s.timeDeducted) + s.elapsedTimeOn;
    if (s.logoffRequested == 1) minutes += s.minutesUsed;
    if (minutes < INT16_MIN || minutes > INT16_MAX) fail(error::overflow);
    return int16_t(minutes);
}

void putFields(Door& door, RecordSpace r) {
    const Session& s = door.session;
    r[updatedMarkAt] = 1;
    if (s.logoffRequested == 1) putInt16(r, lastDateOnAt, dayNumberToday(door));
    putTerminatedText(r, lastTimeOnAt, timeWidth, timeOfDay(door).substr(0, timeWidth - 1));
    putRecordFields(r, s, usersSysTable);
    putInt16(r, minutesTodayAt, minutesToday(s));
    putInt16(r, expirationAt, dayNumberOfYymmdd(s.expirationDate));
    if (hasAlias(door)) putTerminatedText(r, aliasAt, aliasWidth, s.userAlias);
}

// Every value that could stop the writer is tried first, so that a bad one
// leaves all three files as they were.
void checkValues(const Session& s) {
    checkUserRecordValues(s);
    characterCode(s.usersSysByte236);
    minutesToday(s);
}

}  // namespace

void readUsersSys(Door& door) {
    ReaderTrap trap(door, DropFileKind::usersSys, pcbSysLocation);
    Session& s = door.session;
    const std::string pcbSysPath = pcbSysBeside(s);
    if (door.os.files.fileLength(pcbSysPath) < pcbSysRecordLength) endForShortPcbSys(door);
    readPcbSysRecord(door, pcbSysPath, PcbSysFields::connection);

    locatePcbDat(door);

    trap.at(userRecordLocation);
    readPcbUserRecord(door);
    takeUserRecordDates(s);

    trap.at(usersSysLocation);
    door.os.files.readRecord(s.dropFilePath, 1, s.usersSysRecord);
    s.usersSysVersion = int16At(s.usersSysRecord, versionAt);
    if (hasAlias(door)) {
        trap.at(layout15Location);
        door.os.files.readRecord(s.dropFilePath, 1, s.usersSysRecord15);
    }
    takeFields(door, keptRecord(door));
}

void writeUsersSys(Door& door) {
    Trap trap(door, TrapGroup::dropWriter);
    trap.at(writerUserRecordLocation);
    Session& s = door.session;
    checkValues(s);
    writePcbUserRecord(door);

    trap.at(writerPcbSysLocation);
    const std::string pcbSysPath = pcbSysBeside(s);
    if (s.logoffRequested == 1) {
        writePcbSysLogoff(door, pcbSysPath);
        if (s.localMode == 0) logCallerOff(door);
    } else {
        writePcbSysReturn(door, pcbSysPath, PcbSysFields::connection);
    }

    trap.at(hasAlias(door) ? writerLayout15Location : writerLocation);
    const RecordSpace record = keptRecord(door);
    putFields(door, record);
    door.os.files.writeRecord(s.dropFilePath, 1, record);
}

}  // namespace dropfiles
