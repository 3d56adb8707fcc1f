/*
 * Moves values between the lines of a text drop file and the session, driven by a format's table
 * of rows. Reading passes each line to storeField and writing gets each line from fieldText, with
 * the format's own steps run around the table. Numbers too large for their field travel from
 * reader to writer in door.linesKeptAsRead.
 */
#include "dropfiles/line_fields.h"

#include <type_traits>

#include "dropfiles/common.h"
#include "platform/text_file.h"
#include "session/text.h"
#include "session/trap.h"

namespace dropfiles {

void storeField(Session& s, const Field& field, const std::string& line) {
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Text>) s.*f.field = line;
            if constexpr (std::is_same_v<F, Number16>) {
                // Stored before the conversion, which can fail on overflow.
                if (f.asWritten) s.*f.asWritten = line;
                s.*f.field = numberToInt16(line);
            }
            if constexpr (std::is_same_v<F, Number32>) s.*f.field = numberToInt32(line);
            // Only an exact "Y" counts; "y" or an empty line gives 0.
            if constexpr (std::is_same_v<F, YesNo>) s.*f.field = line == "Y" ? f.yes : 0;
        },
        field);
}

std::string fieldText(const Session& s, const Field& field) {
    return std::visit(
        [&](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Text>) return s.*f.field;
            if constexpr (std::is_same_v<F, Number16> || std::is_same_v<F, Number32>)
                return std::to_string(s.*f.field);
            if constexpr (std::is_same_v<F, YesNo>) return s.*f.field == f.yes ? "Y" : "N";
        },
        field);
}

void readLineFormat(Door& door, const LineFormat& format) {
    const ReaderTrap trap(door, format.kind, format.readerLocation);
    Session& s = door.session;
    if (format.beforeReading) format.beforeReading(door);
    checkDropFileExists(door, format.readerLocation);

    const DropLines lines = readDropLines(door, format.linesRead, format.linesStripped);
    // Lines kept from an earlier read must not go back into this file.
    door.linesKeptAsRead.clear();
    for (size_t i = 0; i < format.rows.size(); ++i) {
        const LineRow& row = format.rows[i];
        const std::string& line = lines[i];
        if (row.rule == LineRule::onlyWhenPresent && line.empty()) continue;
        if (row.rule == LineRule::keptWhenTooLarge && !fitsInt32(line)) {
            door.linesKeptAsRead[i + 1] = line;
        } else if (row.read) {
            storeField(s, *row.read, row.rule == LineRule::stripped ? trimmed(line) : line);
        }
    }
    if (format.afterReading) format.afterReading(door, lines);
}

void writeLineFormat(Door& door, const LineFormat& format) {
    Trap trap(door, TrapGroup::dropWriter);
    trap.at(format.writerLocation);
    const Session& s = door.session;

    DropLines lines;
    for (const LineRow& row : format.rows) lines.push_back(row.written ? fieldText(s, *row.written) : std::string());
    // The kept text replaces the field's number, which never held the line's value.
    for (const auto& [number, text] : door.linesKeptAsRead) {
        if (number <= lines.size() && format.rows[number - 1].rule == LineRule::keptWhenTooLarge) {
            lines[number - 1] = text;
        }
    }
    // Runs last, so the format's step sees the kept lines and has the final say.
    if (format.beforeWriting) format.beforeWriting(s, lines);
    platform::rewriteTextFile(door.os.files, s.dropFilePath, lines);
}

// The start must be at least 1, as start - 1 would wrap at 0. For "COM1:" a start of 4 gives "1:".
std::string mid(const std::string& text, size_t start, size_t count) {
    return start > text.size() ? std::string() : text.substr(start - 1, count);
}

std::string right(const std::string& text, size_t count) {
    return text.substr(text.size() > count ? text.size() - count : 0);
}

std::string withoutLeadingBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// "COM1:" gives 1; "COM0" and "COM16" fall outside the range and make the session local, as does a
// line with no number.
bool applyPortLine(Session& s, const std::string& portLine) {
    s.comPort = numberToInt16(mid(portLine, 4));
    if (s.comPort >= 1 && s.comPort <= 15) return true;
    s.comPort = 0;
    s.localMode = 1;
    s.baudRate = "LOCAL";
    return false;
}

// "14:30" gives 14 * 60 + 30 = 870. "9:05" works too: "9:" reads as 9, giving 545.
void setLogonMinute(Session& s) {
    s.logonMinute = int16_t(numberToInt16(s.logonTime.substr(0, 2)) * 60 + numberToInt16(right(s.logonTime, 2)));
}

}  // namespace dropfiles
