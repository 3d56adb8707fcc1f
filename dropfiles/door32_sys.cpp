// DOOR32.SYS: the line the BBS hands over, and the caller. The values real
// BBSes write are taken as they come: a handle of -1 or 0 for standard input
// and output, the time left in seconds, LF line ends and missing lines.
#include "dropfiles/door32_sys.h"

#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"
#include "dropfiles/readers.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

constexpr size_t door32Lines = 11;
constexpr int16_t linePort = 1;  // the port a remote session's transfers name

constexpr size_t commTypeLine = 1, handleLine = 2, rateLine = 3, timeLeftLine = 9, emulationLine = 10;

using S = Session;
const LineRow door32Table[door32Lines] = {
    ownStep,                               // 1 comm type: the caller's line
    ownStep,                               // 2 line handle
    ownStep,                               // 3 rate
    ownStep,                               // 4 BBS software
    same(Number16{&S::userRecordNumber, &S::userRecordText}),  // 5
    same(Text{&S::userName}),              // 6 real name
    same(Text{&S::userAlias}),             // 7
    same(Number32{&S::securityLevel}),     // 8
    ownStep,                               // 9 time left, in minutes or seconds
    ownStep,                               // 10 emulation
    same(Number16{&S::nodeNumber}),        // 11
};

constexpr int16_t telnetCommType = 2;

// One BBS writes the time left in seconds. No caller is given more than a
// day in minutes, so a larger value that is a whole number of minutes is
// taken as seconds.
int16_t minutesFromTimeLeft(const std::string& text) {
    int32_t value = numberToInt32(text);
    if (value > 1440 && value % 60 == 0) value /= 60;
    if (value < INT16_MIN || value > INT16_MAX) fail(error::overflow);
    return int16_t(value);
}

void applyLine(Session& s, int16_t commType, int16_t handle, const std::string& rateText) {
    const Door32Line line = door32Line(commType, handle);
    if (line == Door32Line::local) {
        s.comPort = 0;
        s.baudRate = s.lockedBaudRate = "LOCAL";
        return;
    }
    s.comPort = linePort;
    s.baudRate = s.lockedBaudRate = std::to_string(numberToInt32(rateText));
    if (line == Door32Line::standardStreams) s.fossilMode = 1;
    if (line == Door32Line::descriptor) s.lineHandle = handle;
    // Whatever the comm type says, a caller on a socket is a telnet caller;
    // a terminal or pipe in between means the BBS speaks telnet itself.
    s.telnetLine = 1;
}

void afterReading(Door& door, const DropLines& lines) {
    Session& s = door.session;
    applyLine(s, numberToInt16(lines[commTypeLine - 1]), numberToInt16(lines[handleLine - 1]), lines[rateLine - 1]);
    s.minutesLeft = minutesFromTimeLeft(lines[timeLeftLine - 1]);
    s.ansiRequested = numberToInt16(lines[emulationLine - 1]) >= 1 ? -1 : 0;
    s.localDisplay = -1;
    s.lastDateCalled = "01-01-80";
    s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
}

// Never written back: the format has no writer.
const LineFormat door32{
    .kind = DropFileKind::door32Sys,
    .readerLocation = 32,
    .rows = door32Table,
    .linesRead = door32Lines,
    .afterReading = afterReading,
};

}  // namespace

Door32Line door32Line(int16_t commType, int16_t handle) {
    switch (commType) {
        case 0:
            if (handle == -1) return Door32Line::standardStreams;
            return handle > 0 && platform::descriptorInherited(handle) ? Door32Line::descriptor : Door32Line::local;
        case 1:
            return handle > 0 ? Door32Line::descriptor : Door32Line::serialPort;
        case telnetCommType:
            return handle > 0 ? Door32Line::descriptor : Door32Line::standardStreams;
        default:
            return Door32Line::local;
    }
}

std::optional<Door32Handover> door32Handover(platform::FileSystem& files, const std::string& path) {
    try {
        const std::vector<std::string> lines = platform::readLines(files, path, 2);
        const auto number = [&](size_t line) {
            return line <= lines.size() ? numberToInt16(lines[line - 1]) : int16_t(0);
        };
        return Door32Handover{number(commTypeLine), number(handleLine)};
    } catch (const platform::Failure&) {
        return std::nullopt;
    }
}

bool door32UsesStandardStreams(platform::FileSystem& files, const std::string& path) {
    const std::optional<Door32Handover> handover = door32Handover(files, path);
    return handover && door32Line(handover->commType, handover->handle) == Door32Line::standardStreams;
}

void readDoor32Sys(Door& door) { readLineFormat(door, door32); }

}  // namespace dropfiles
