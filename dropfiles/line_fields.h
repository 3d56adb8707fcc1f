#pragma once
// The text drop files hold one value a line, and one engine reads and writes
// them all. A line is described by the session field it fills and how: kept
// as text, read as a 16-bit or 32-bit number, or a "Y" flag; the same
// description gives the text written back. A format is its table of lines,
// its kind and error locations, and the steps that are its own.
// Also here: the BASIC text helpers the formats' rules are stated in, and
// the rules several formats share (the port line, the logon minute).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "dropfiles/session_names.h"
#include "session/session.h"

namespace dropfiles {

struct Text {
    std::string Session::*field;
};
struct Number16 {
    int16_t Session::*field;
    // Where the line itself is kept as well, for a number that must later
    // be compared as the text gave it (a user record number).
    std::string Session::*asWritten = nullptr;
};
struct Number32 {
    int32_t Session::*field;
};
// "Y" reads as `yes`; the field is written back as "Y" only while it holds
// that value.
struct YesNo {
    int16_t Session::*field;
    int16_t yes = -1;
};
using Field = std::variant<Text, Number16, Number32, YesNo>;

// Fills the field from a line (numbers by the leading-number rule).
void storeField(Session& session, const Field& field, const std::string& line);
// The line that goes back for the field (numbers as plain decimal).
std::string fieldText(const Session& session, const Field& field);

// How a line is taken, beyond its field.
enum class LineRule {
    asRead,            // the line as the format reads it
    stripped,          // blanks on both sides removed first (formats whose lines are used as read)
    onlyWhenPresent,   // an empty line leaves the field as it was
    keptWhenTooLarge,  // a number beyond 32 bits is kept as its line and goes back as it came
};

// One line of a format: the field it fills and the field that goes back on
// it; without either, the line is read or written by the format's own step
// (a line the door does not read goes back empty).
struct LineRow {
    std::optional<Field> read;
    std::optional<Field> written;
    LineRule rule = LineRule::asRead;
};

inline LineRow same(Field field, LineRule rule = LineRule::asRead) { return {field, field, rule}; }
// The minutes the caller has left: read as the BBS gave them, written back
// as they are at the session end.
inline LineRow minutesLeftLine() {
    return {Number16{&Session::minutesLeft}, Number16{&Session::minutesRemaining}};
}
// A line the format reads or writes in a step of its own.
inline const LineRow ownStep{};

using DropLines = std::vector<std::string>;

struct LineFormat {
    DropFileKind kind;
    int16_t readerLocation;
    int16_t writerLocation = 0;     // 0: the format is never written back
    std::span<const LineRow> rows;  // the lines in order, from line 1
    size_t linesRead;               // at least the rows; more for lines the own steps read
    bool linesStripped = true;      // false: lines are used as read, but for the stripped rows
    void (*beforeReading)(Door& door) = nullptr;
    // After the table: the conversions that are the format's own, with the
    // lines as read (the missing ones empty).
    void (*afterReading)(Door& door, const DropLines& lines) = nullptr;
    // The lines the table gives, changed where the format writes otherwise.
    void (*beforeWriting)(const Session& session, DropLines& lines) = nullptr;
};

// The reader: under its trap and location, sets the kind, checks that the
// drop file is there, reads its lines, fills the table's fields in line
// order, then runs the format's own steps.
void readLineFormat(Door& door, const LineFormat& format);
// The writer: the table's lines (and those kept as read), changed by the
// format's own step, written beside the old file and renamed over it under
// the name the BBS gave it, so that a failed write leaves the BBS its old
// file whole.
void writeLineFormat(Door& door, const LineFormat& format);

// BASIC's MID$: characters from the 1-based `start` on, none past the end.
std::string mid(const std::string& text, size_t start, size_t count = std::string::npos);
// BASIC's RIGHT$.
std::string right(const std::string& text, size_t count);
std::string withoutLeadingBlanks(const std::string& text);

// A port line such as COM1 or COM1: gives comPort from the text after its
// first three characters. Only 1 to 15 is a serial port; anything else makes
// the session local (comPort 0, localMode 1, baudRate "LOCAL"). True for a
// serial port.
bool applyPortLine(Session& session, const std::string& portLine);

// logonMinute from logonTime ("HH:MM"): its first two and last two characters.
void setLogonMinute(Session& session);

}  // namespace dropfiles
