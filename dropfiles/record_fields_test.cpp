/*
 * Runs one table of rows over a 25-byte record in both directions. The first test takes the fields
 * into a session, the second puts changed values back and compares the whole record byte for byte,
 * and the third checks the limits of a one-byte number. The tests share the rows and the starting
 * bytes, so a change to an offset or width has to be made in both.
 */
#include "dropfiles/record_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

using S = Session;
using R = FieldReading;
using W = FieldWriting;

// A small record with one field of every kind the PCBoard records hold, and
// two bytes no row names.
const RecordRow rows[] = {
    {0, 4, &S::userName, R::text, W::text},
    {4, 4, &S::userCity, R::stripped, W::terminatedText},
    {8, 4, &S::userPassword, R::nulCleaned},
    {12, 2, &S::timesOn, R::int16, W::int16},
    {14, 4, &S::messagesLeft, R::int32, W::int32},
    {18, 1, &S::pageLength, R::byte, W::byte},
    {19, 2, &S::printerOn, R::flag, W::flag},
    {21, 2, &S::minutesLeft, R::int16},
    {21, 2, &S::minutesRemaining, R::none, W::int16},
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// One literal for each offset the rows name, then the two bytes outside them: 4+4+4+2+4+1+2+2+2 =
// 25. The length is passed because the NULs inside would otherwise end the string early.
const std::string asRead("AB  "
                         " C\0\0"
                         "x\0y "
                         "\x34\x12"
                         "\x78\x56\x34\x12"
                         "\xC8"
                         "-1"
                         "\x05\x00"
                         "ZZ",
                         25);

TEST(RecordTable, TakesEveryKindOfField) {
    Session s;
    s.minutesRemaining = 44;
    takeRecordFields(s, bytesOf(asRead), rows);

    EXPECT_EQ(s.userName, "AB  ");
    EXPECT_EQ(s.userCity, "C");
    EXPECT_EQ(s.userPassword, "x y");
    EXPECT_EQ(s.timesOn, 0x1234);
    EXPECT_EQ(s.messagesLeft, 0x12345678);
    // C8 is 200, read as an unsigned byte and not as -56.
    EXPECT_EQ(s.pageLength, 200);
    EXPECT_EQ(s.printerOn, -1);
    EXPECT_EQ(s.minutesLeft, 5);
    EXPECT_EQ(s.minutesRemaining, 44);  // a row that only writes reads nothing
}

TEST(RecordTable, PutsTheWrittenFieldsBackAndLeavesEveryOtherByte) {
    Session s;
    s.userName = "LONGER";
    s.userCity = "ABCDE";
    s.userPassword = "never written";
    s.timesOn = -2;
    s.messagesLeft = -1;
    s.pageLength = 7;
    s.printerOn = 0;
    s.minutesLeft = 77;
    s.minutesRemaining = 9;
    std::vector<uint8_t> record = bytesOf(asRead);

    putRecordFields(record, s, rows);

    // LONGER is cut to its four bytes, and ABCDE to three so that the NUL fits. The password keeps
    // its old bytes because its row has no writing, and offset 21 holds the 9 of minutesRemaining,
    // not the 77 of minutesLeft.
    EXPECT_EQ(std::string(record.begin(), record.end()), std::string("LONG"
                                                                     "ABC\0"
                                                                     "x\0y "
                                                                     "\xFE\xFF"
                                                                     "\xFF\xFF\xFF\xFF"
                                                                     "\x07"
                                                                     " 0"
                                                                     "\x09\x00"
                                                                     "ZZ",
                                                                     25));
}

TEST(RecordTable, AOneByteNumberWithNoCharacterIsAnIllegalFunctionCall) {
    // The nearest values outside the range; a plain cast to a byte would have stored them as 255
    // and 0.
    for (int16_t pageLength : {-1, 256}) {
        SCOPED_TRACE(pageLength);
        Session s;
        s.pageLength = pageLength;
        std::vector<uint8_t> record = bytesOf(asRead);
        EXPECT_EQ(testing::failureOf([&] { putRecordFields(record, s, rows); }), error::illegalFunctionCall);
    }
}

}  // namespace
}  // namespace dropfiles
