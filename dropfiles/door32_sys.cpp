// DOOR32.SYS: the line the BBS hands over, and the caller. The values real
// BBSes write are taken as they come: a handle of -1 or 0 for standard input
// and output, the time left in seconds, LF line ends and missing lines.
#include "dropfiles/door32_sys.h"

#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "dropfiles/getsys.h"
#include "dropfiles/line_fields.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "vantry/time_of_day.h"
#include "vantry/trap.h"

namespace vantry {
namespace {

constexpr int16_t door32Kind = 11;
constexpr int16_t readerLocation = 32;
constexpr size_t door32Lines = 11;
constexpr int16_t linePort = 1;  // the port a remote session's transfers name

enum Line : size_t {
    commTypeLine,
    handleLine,
    rateLine,
    softwareLine,
    recordLine,
    realNameLine,
    aliasLine,
    securityLine,
    timeLeftLine,
    emulationLine,
    nodeLine,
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

bool door32UsesStandardStreams(platform::FileSystem& files, const std::string& path) {
    try {
        const std::vector<std::string> lines = platform::readLines(files, path, 2);
        const auto number = [&](size_t i) { return i < lines.size() ? numberToInt16(lines[i]) : int16_t(0); };
        return door32Line(number(commTypeLine), number(handleLine)) == Door32Line::standardStreams;
    } catch (const platform::Failure&) {
        return false;
    }
}

void readDoor32Sys(Door& door) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(readerLocation);
    Session& s = door.session;
    s.dropFileKind = door32Kind;
    checkDropFileExists(door, readerLocation);

    const std::vector<std::string> lines = readDropLines(door, door32Lines);
    applyLine(s, numberToInt16(lines[commTypeLine]), numberToInt16(lines[handleLine]), lines[rateLine]);
    s.userRecordNumber = numberToInt16(lines[recordLine]);
    s.userName = lines[realNameLine];
    s.userAlias = lines[aliasLine];
    s.securityLevel = numberToInt32(lines[securityLine]);
    s.minutesLeft = minutesFromTimeLeft(lines[timeLeftLine]);
    s.ansiRequested = numberToInt16(lines[emulationLine]) >= 1 ? -1 : 0;
    s.nodeNumber = numberToInt16(lines[nodeLine]);
    s.localDisplay = -1;
    s.lastDateCalled = "01-01-80";
    s.logonTime = timeOfDay(door).substr(0, 5);
    setLogonMinute(s);
}

}  // namespace vantry
