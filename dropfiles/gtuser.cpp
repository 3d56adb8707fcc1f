// GTUSER.BBS: the security level is coded in the line's first character,
// eight blank-bounded fields follow, and the line ends with the logon time.
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "platform/text_file.h"
#include "session/text.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr int16_t readerLocation = 45;
constexpr int minutesPerDay = 1440;

// The nine blanks B1 to B9 that bound the eight fields.
using FieldBounds = std::array<size_t, 9>;
constexpr size_t dateField = 6;

struct SecurityRange {
    char first;
    char last;
    int32_t base;  // the level is the base minus the character's code
};

constexpr SecurityRange securityRanges[] = {{'0', '9', 110}, {'A', 'Z', 117}, {'a', 'z', 123}};
constexpr int32_t otherSecurity = 63;

std::string firstLine(Door& door) {
    platform::TextReader file(door.os.files, door.session.dropFilePath);
    std::string line;
    if (!file.readLine(line)) fail(error::inputPastEnd);
    return trimmed(line);
}

// Each blank is searched from just after the one before, except that the
// date field may begin with a blank of its own. A line without all nine is
// not a GTUSER.BBS line.
FieldBounds findFieldBounds(const std::string& line) {
    FieldBounds bounds{};
    size_t from = 0;
    for (size_t k = 0; k < bounds.size(); ++k) {
        bounds[k] = line.find(' ', from);
        if (bounds[k] == std::string::npos) fail(error::illegalFunctionCall);
        from = bounds[k] + (k + 1 == dateField ? 2 : 1);
    }
    return bounds;
}

// Field k (1 to 8) runs from blank Bk up to blank B(k+1).
std::string field(const std::string& line, const FieldBounds& bounds, size_t k) {
    return trimmed(line.substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
}

int32_t securityFor(char code) {
    for (const SecurityRange& range : securityRanges) {
        if (code >= range.first && code <= range.last) return range.base - code;
    }
    return otherSecurity;
}

void applyNames(Session& s, const std::string& first, const std::string& last) {
    s.firstName = first;
    s.lastName = last == ";" ? " " : last;
    s.userName = s.firstName + " " + s.lastName;
}

// "port rate,connect rate" or the connect rate alone; LOCAL anywhere in it
// is a session at the sysop's keyboard.
void applyRateField(Session& s, const std::string& rates) {
    const size_t comma = rates.find(',');
    if (comma == std::string::npos) {
        s.baudRate = rates;
    } else {
        s.lockedBaudRate = rates.substr(0, comma);
        s.baudRate = rates.substr(comma + 1);
    }
    if (rates.find("LOCAL") != std::string::npos) {
        s.baudRate = "LOCAL";
        s.localMode = 1;
    }
}

// The minutes the caller may still use: the smaller of the time left and
// the time limit, less what has passed since the logon. A logon before
// midnight counts the minutes it really lasted, rather than handing the
// caller most of a day.
void applyMinutesLeft(Door& door, const std::string& timeLeft, const std::string& timeLimit) {
    Session& s = door.session;
    const int elapsed = ((minuteOfDay(door) - s.logonMinute) % minutesPerDay + minutesPerDay) % minutesPerDay;
    const int32_t allowed = std::min<int32_t>(numberToInt16(timeLeft), numberToInt32(timeLimit));
    const int32_t left = allowed - elapsed;
    if (left < INT16_MIN) fail(error::overflow);
    s.minutesLeft = int16_t(left);
}

}  // namespace

void readGtuser(Door& door) {
    const ReaderTrap trap(door, DropFileKind::gtuser, readerLocation);
    Session& s = door.session;
    checkDropFileExists(door, readerLocation);

    const std::string line = firstLine(door);
    const FieldBounds bounds = findFieldBounds(line);
    s.securityLevel = securityFor(line.front());
    applyNames(s, field(line, bounds, 1), field(line, bounds, 2));
    applyRateField(s, field(line, bounds, 4));
    if (field(line, bounds, 5) == "ANSI") s.ansiRequested = -1;
    s.lastDateCalled = field(line, bounds, 6);
    s.logonTime = right(line, 5);
    setLogonMinute(s);
    applyMinutesLeft(door, field(line, bounds, 7), field(line, bounds, 8));
    s.localDisplay = -1;
}

}  // namespace dropfiles
