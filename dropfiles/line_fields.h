#pragma once
// The text drop files hold one value a line. A line is described by the
// session field it fills and how: kept as text, read as a 16-bit or 32-bit
// number, or a "Y" flag; the same description gives the text written back.
// Also here: the BASIC text helpers the formats' rules are stated in, and
// the rules several formats share (the port line, the logon minute).
#include <cstdint>
#include <string>
#include <variant>

#include "vantry/session.h"

namespace vantry {

struct Text {
    std::string Session::*field;
};
struct Number16 {
    int16_t Session::*field;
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

}  // namespace vantry
