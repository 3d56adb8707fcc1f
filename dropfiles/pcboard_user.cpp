// The caller's record in the PCBoard user file. Other nodes may write into
// the same file at any time (mail waiting flags, a sysop's edit), so the
// record is written back by replacing the door's own fields in what the file
// holds at that moment, under a lock of the record, rather than by putting
// back a copy that may have gone stale during the session.
#include "dropfiles/pcboard_user.h"

#include <string>

#include "dropfiles/line_fields.h"
#include "dropfiles/record_fields.h"
#include "platform/record_file.h"
#include "vantry/text.h"

namespace vantry {
namespace {

constexpr size_t cityAt = 25, cityWidth = 24;
constexpr size_t dataPhoneAt = 61, homePhoneAt = 74, phoneWidth = 13;
constexpr size_t lastDateOnAt = 87, dateWidth = 6;
constexpr size_t expertAt = 98, protocolAt = 99, lastScanAt = 101;
constexpr size_t securityAt = 107, timesOnAt = 108, pageLengthAt = 110;
constexpr size_t uploadsAt = 111, downloadsAt = 113;
constexpr size_t commentAt = 123, commentWidth = 30;
constexpr size_t elapsedAt = 183, expirationAt = 185;

// The record number is an unsigned word to PCBoard: a board with more than
// 32767 callers still finds the caller's own record.
uint32_t recordNumber(const Session& s) { return uint16_t(s.userRecordNumber); }

// The file's name as DOS took it: trailing blanks are no part of it.
std::string usersFile(const Session& s) { return trimmed(s.usersFilePath); }

// YYMMDD becomes MM-DD-YY. A blank field stays empty, so that it goes back
// blank rather than as dashes.
std::string lastDateFrom(const std::string& yymmdd) {
    if (yymmdd.empty()) return "";
    return mid(yymmdd, 3, 2) + "-" + mid(yymmdd, 5, 2) + "-" + mid(yymmdd, 1, 2);
}

std::string lastDateTo(const std::string& mmddyy) { return mid(mmddyy, 7, 2) + mid(mmddyy, 1, 2) + mid(mmddyy, 4, 2); }

void putSessionValues(RecordSpace r, const Session& s) {
    putText(r, cityAt, cityWidth, s.userCity);
    putText(r, dataPhoneAt, phoneWidth, s.dataPhone);
    putText(r, homePhoneAt, phoneWidth, s.homePhone);
    putText(r, lastDateOnAt, dateWidth, lastDateTo(s.lastDateCalled));
    putText(r, expertAt, 1, s.expertMode);
    putText(r, protocolAt, 1, s.defaultProtocol);
    putText(r, lastScanAt, dateWidth, s.lastScanDate);
    r[securityAt] = characterCode(s.securityLevel);
    putInt16(r, timesOnAt, s.timesOn);
    r[pageLengthAt] = characterCode(s.pageLength);
    putInt16(r, uploadsAt, s.totalUploads);
    putInt16(r, downloadsAt, s.totalDownloads);
    putText(r, commentAt, commentWidth, s.userComment);
    putText(r, expirationAt, dateWidth, s.expirationDate);
}

}  // namespace

void readPcbUserRecord(Door& door) {
    Session& s = door.session;
    door.os.files.readRecord(usersFile(s), recordNumber(s), s.pcbUserRecord);
}

void takeUserRecordDates(Session& s) {
    const RecordBytes r = s.pcbUserRecord;
    s.lastDateCalled = lastDateFrom(strippedAt(r, lastDateOnAt, dateWidth));
    s.lastScanDate = textAt(r, lastScanAt, dateWidth);
    s.expirationDate = textAt(r, expirationAt, dateWidth);
}

void takeUserRecordFields(Session& s) {
    const RecordBytes r = s.pcbUserRecord;
    s.userCity = strippedAt(r, cityAt, cityWidth);
    s.dataPhone = strippedAt(r, dataPhoneAt, phoneWidth);
    s.homePhone = strippedAt(r, homePhoneAt, phoneWidth);
    s.expertMode = textAt(r, expertAt, 1);
    s.defaultProtocol = textAt(r, protocolAt, 1);
    s.securityLevel = r[securityAt];
    s.timesOn = int16At(r, timesOnAt);
    s.pageLength = r[pageLengthAt];
    s.totalUploads = int16At(r, uploadsAt);
    s.totalDownloads = int16At(r, downloadsAt);
    s.userComment = textAt(r, commentAt, commentWidth);
    s.elapsedTimeOn = int16At(r, elapsedAt);
    takeUserRecordDates(s);
}

void checkUserRecordValues(const Session& s) {
    characterCode(s.securityLevel);
    characterCode(s.pageLength);
}

void writePcbUserRecord(Door& door) {
    Session& s = door.session;
    checkUserRecordValues(s);
    door.os.files.updateRecord(usersFile(s), recordNumber(s), s.pcbUserRecord,
                           [&s](RecordSpace record) { putSessionValues(record, s); });
}

}  // namespace vantry
