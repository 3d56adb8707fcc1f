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
#include "session/door.h"
#include "session/text.h"

namespace dropfiles {
namespace {

constexpr size_t lastDateOnAt = 87, dateWidth = 6;

using S = Session;
using R = FieldReading;
using W = FieldWriting;
const RecordRow userRecordTable[] = {
    {25, 24, &S::userCity, R::stripped, W::text},
    {61, 13, &S::dataPhone, R::stripped, W::text},
    {74, 13, &S::homePhone, R::stripped, W::text},
    {98, 1, &S::expertMode, R::text, W::text},
    {99, 1, &S::defaultProtocol, R::text, W::text},
    {107, 1, &S::securityLevel, R::byte, W::byte},
    {108, 2, &S::timesOn, R::int16, W::int16},
    {110, 1, &S::pageLength, R::byte, W::byte},
    {111, 2, &S::totalUploads, R::int16, W::int16},
    {113, 2, &S::totalDownloads, R::int16, W::int16},
    {123, 30, &S::userComment, R::text, W::text},
    {183, 2, &S::elapsedTimeOn, R::int16},
};
// The dates that USERS.SYS sessions take too, beside the last date on.
const RecordRow userRecordDates[] = {
    {101, dateWidth, &S::lastScanDate, R::text, W::text},
    {185, dateWidth, &S::expirationDate, R::text, W::text},
};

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
    putRecordFields(r, s, userRecordTable);
    putRecordFields(r, s, userRecordDates);
    putText(r, lastDateOnAt, dateWidth, lastDateTo(s.lastDateCalled));
}

}  // namespace

void readPcbUserRecord(Door& door) {
    Session& s = door.session;
    door.os.files.readRecord(usersFile(s), recordNumber(s), s.pcbUserRecord);
}

void takeUserRecordDates(Session& s) {
    s.lastDateCalled = lastDateFrom(strippedAt(s.pcbUserRecord, lastDateOnAt, dateWidth));
    takeRecordFields(s, s.pcbUserRecord, userRecordDates);
}

void takeUserRecordFields(Session& s) {
    takeRecordFields(s, s.pcbUserRecord, userRecordTable);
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

}  // namespace dropfiles
