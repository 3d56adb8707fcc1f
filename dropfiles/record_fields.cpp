/*
 * Moves fields between a fixed-length record and the session, steered by a table of rows.
 * takeRecordFields and putRecordFields walk the rows in order and visit each row's member pointer,
 * whose type sends it to the text helpers or the number helpers; the row's reading or writing then
 * picks the function that handles the bytes. Offsets and widths are not checked here, so a row
 * must lie inside the record it is used with.
 */
#include "dropfiles/record_fields.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "dropfiles/trap_names.h"
#include "session/text.h"
#include "session/trap.h"

namespace dropfiles {
std::string textAt(RecordBytes record, size_t offset, size_t width) {
    const RecordBytes field = record.subspan(offset, width);
    return std::string(field.begin(), field.end());
}

// Some BBSes fill unused bytes with NULs instead of blanks; at either end of
// a field they are padding like the blanks.
std::string strippedAt(RecordBytes record, size_t offset, size_t width) {
    const std::string text = textAt(record, offset, width);
    // The length 2 is given because a view made from the bare literal would end at its NUL and
    // strip blanks only. NULs between other characters stay.
    const auto first = text.find_first_not_of(std::string_view(" \0", 2));
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(std::string_view(" \0", 2)) - first + 1);
}

std::string nulCleanedAt(RecordBytes record, size_t offset, size_t width) {
    std::string text = textAt(record, offset, width);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return trimmed(text);
}

void putText(RecordSpace record, size_t offset, size_t width, const std::string& text) {
    const RecordSpace field = record.subspan(offset, width);
    // Blanks go in first, so a shorter text leaves nothing of the old value behind it.
    std::fill(field.begin(), field.end(), uint8_t(' '));
    std::copy_n(text.begin(), std::min(width, text.size()), field.begin());
}

void putTerminatedText(RecordSpace record, size_t offset, size_t width, const std::string& text) {
    const RecordSpace field = record.subspan(offset, width);
    std::fill(field.begin(), field.end(), uint8_t(0));
    // The width must be at least 1, since width - 1 is unsigned and would wrap at 0.
    std::copy_n(text.begin(), std::min(width - 1, text.size()), field.begin());
}

int16_t int16At(RecordBytes record, size_t offset) {
    // The step through uint16_t brings the sign back: FE FF is 0xFFFE, which becomes -2.
    return int16_t(uint16_t(record[offset] | record[offset + 1] << 8));
}

int32_t int32At(RecordBytes record, size_t offset) {
    uint32_t value = 0;
    // Runs from the highest byte down, so 78 56 34 12 gives 0x12345678; the test before the
    // decrement ends the loop after index 0.
    for (size_t i = 4; i-- > 0;) value = value << 8 | record[offset + i];
    return int32_t(value);
}

void putInt16(RecordSpace record, size_t offset, int32_t value) {
    record[offset] = uint8_t(value);
    record[offset + 1] = uint8_t(uint32_t(value) >> 8);
}

void putInt32(RecordSpace record, size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i) record[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

uint8_t characterCode(int32_t value) {
    if (value < 0 || value > 255) fail(error::illegalFunctionCall);
    return uint8_t(value);
}

int16_t flagAt(RecordBytes record, size_t offset) { return textAt(record, offset, 2) == "-1" ? -1 : 0; }

void putFlag(RecordSpace record, size_t offset, int16_t flag) { putText(record, offset, 2, flag == -1 ? "-1" : " 0"); }

namespace {

std::string textFrom(RecordBytes r, const RecordRow& row) {
    switch (row.reading) {
        case FieldReading::text: return textAt(r, row.offset, row.width);
        case FieldReading::stripped: return strippedAt(r, row.offset, row.width);
        default: return nulCleanedAt(r, row.offset, row.width);
    }
}

int32_t numberFrom(RecordBytes r, const RecordRow& row) {
    switch (row.reading) {
        case FieldReading::int16: return int16At(r, row.offset);
        case FieldReading::int32: return int32At(r, row.offset);
        case FieldReading::byte: return r[row.offset];
        default: return flagAt(r, row.offset);
    }
}

void putTextField(RecordSpace r, const RecordRow& row, const std::string& text) {
    if (row.writing == FieldWriting::text) putText(r, row.offset, row.width, text);
    if (row.writing == FieldWriting::terminatedText) putTerminatedText(r, row.offset, row.width, text);
}

void putNumberField(RecordSpace r, const RecordRow& row, int32_t value) {
    switch (row.writing) {
        case FieldWriting::int16: putInt16(r, row.offset, value); break;
        case FieldWriting::int32: putInt32(r, row.offset, value); break;
        // A value outside 0 to 255 fails here, when the rows before this one are already in the
        // record.
        case FieldWriting::byte: r[row.offset] = characterCode(value); break;
        case FieldWriting::flag: putFlag(r, row.offset, int16_t(value)); break;
        default: break;
    }
}

}  // namespace

void takeRecordFields(Session& s, RecordBytes record, RecordTable rows) {
    for (const RecordRow& row : rows) {
        // Without this skip a write-only number row would fall to the default of numberFrom and be
        // overwritten with a flag's -1 or 0.
        if (row.reading == FieldReading::none) continue;
        std::visit(
            [&](auto field) {
                // Chosen at compile time, because the text branch would not compile for a number
                // member.
                if constexpr (std::is_same_v<decltype(field), std::string Session::*>) {
                    s.*field = textFrom(record, row);
                } else {
                    s.*field = numberFrom(record, row);
                }
            },
            row.field);
    }
}

void putRecordFields(RecordSpace record, const Session& s, RecordTable rows) {
    for (const RecordRow& row : rows) {
        std::visit(
            [&](auto field) {
                if constexpr (std::is_same_v<decltype(field), std::string Session::*>) {
                    putTextField(record, row, s.*field);
                } else {
                    // A 16-bit member widens with its sign, so -1 reaches characterCode as -1 and
                    // not as 65535.
                    putNumberField(record, row, s.*field);
                }
            },
            row.field);
    }
}

}  // namespace dropfiles
