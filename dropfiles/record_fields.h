#pragma once
// Fields of the PCBoard fixed-length records: blank-padded text, one-byte
// numbers held as the character with that code, 16-bit and 32-bit
// little-endian signed integers, and the two-character flags "-1" / " 0".
// One engine takes a record's fields into the session and puts them back,
// from a table of the record's offsets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "dropfiles/session_names.h"

namespace dropfiles {

using RecordBytes = std::span<const uint8_t>;
using RecordSpace = std::span<uint8_t>;

// The field's bytes as they are.
std::string textAt(RecordBytes record, size_t offset, size_t width);
// Stripped of blanks and NULs on both sides.
std::string strippedAt(RecordBytes record, size_t offset, size_t width);
// Every NUL made a blank first (fields a C program ended with a NUL), then
// stripped.
std::string nulCleanedAt(RecordBytes record, size_t offset, size_t width);
// `text` padded with blanks or cut to the field's width.
void putText(RecordSpace record, size_t offset, size_t width, const std::string& text);
// A C string in the field: `text` cut to one less than the width and padded
// with NULs, so that it always ends with one.
void putTerminatedText(RecordSpace record, size_t offset, size_t width, const std::string& text);

int16_t int16At(RecordBytes record, size_t offset);
int32_t int32At(RecordBytes record, size_t offset);
// The low 16 bits of `value`.
void putInt16(RecordSpace record, size_t offset, int32_t value);
void putInt32(RecordSpace record, size_t offset, int32_t value);

// A one-byte number goes in as the character with that code: only 0 to 255
// has one, anything else is error 5 (Illegal Function Call).
uint8_t characterCode(int32_t value);

// "-1" is yes (-1), anything else no (0); written "-1" or " 0".
int16_t flagAt(RecordBytes record, size_t offset);
void putFlag(RecordSpace record, size_t offset, int16_t flag);

// How a field of the record comes into the session.
enum class FieldReading {
    none,        // the door does not read it
    text,        // textAt
    stripped,    // strippedAt
    nulCleaned,  // nulCleanedAt
    int16,       // int16At
    int32,       // int32At
    byte,        // the byte's code
    flag,        // flagAt
};
// How the session's value goes back into the record.
enum class FieldWriting {
    none,            // the bytes stay as read
    text,            // putText
    terminatedText,  // putTerminatedText
    int16,           // putInt16
    int32,           // putInt32
    byte,            // characterCode
    flag,            // putFlag
};

using SessionField = std::variant<std::string Session::*, int16_t Session::*, int32_t Session::*>;

// One field of a record: where it is, the session field it fills or is
// written from, and how. A value read into one field and written from
// another takes two rows at the same offset.
struct RecordRow {
    size_t offset;
    size_t width;  // of text; the numbers' widths are their own
    SessionField field;
    FieldReading reading;
    FieldWriting writing = FieldWriting::none;
};
using RecordTable = std::span<const RecordRow>;

// The rows' fields from the record, in the rows' order.
void takeRecordFields(Session& session, RecordBytes record, RecordTable rows);
// The rows' fields into the record, in the rows' order; every other byte
// stays as it is.
void putRecordFields(RecordSpace record, const Session& session, RecordTable rows);

}  // namespace dropfiles
