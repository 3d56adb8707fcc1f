#include "dropfiles/caller_log.h"

#include <string>
#include <vector>

#include "dropfiles/pcboard_sys.h"
#include "platform/record_file.h"
#include "session/door.h"
#include "session/signed_number.h"
#include "session/text.h"
#include "session/time_of_day.h"

namespace dropfiles {
namespace {

constexpr size_t lineWidth = 62;
constexpr size_t recordLength = 64;
constexpr const char* indent = "      ";

std::string asRecord(const std::string& line) {
    std::string record = line.substr(0, lineWidth);
    record.resize(lineWidth, ' ');
    return record + "\r\n";  // a record is always 64 bytes, whatever else ends lines
}

void appendRecords(Door& door, const std::vector<std::string>& lines) {
    const Session& s = door.session;
    std::string records;
    for (const std::string& line : lines) records += asRecord(line);
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    door.os.files.appendRecords(callerLogName(s), recordLength, {bytes, records.size()});
}

// MM-DD-YY of today.
std::string shortDate(Door& door) {
    const std::string date = todayDate(door);  // MM-DD-YYYY
    return date.substr(0, 6) + date.substr(8, 2);
}

}  // namespace

// The node is the BBS's own, from PCBOARD.SYS: the door puts its exchange
// partner's node into nodeNumber during the session, and the entry must not
// go to another node's log.
std::string callerLogName(const Session& s) {
    const int16_t node = pcbSysNode(s);
    return trimmed(s.callerLogPath) + (node > 0 ? std::to_string(node) : "");
}

void appendCallerLogLine(Door& door, const std::string& line) { appendRecords(door, {line}); }

void logCallerOff(Door& door) {
    const Session& s = door.session;
    appendRecords(door, {
                         indent + std::string("Logged off from (") + s.doorName + ")",
                         indent + std::string("Minutes Used:") + vantry::signedNumber(s.minutesUsed),
                         shortDate(door) + " (" + timeOfDay(door).substr(0, 5) + ") (" +
                             std::to_string(pcbSysNode(s)) + ") " + trimmed(s.userName) + " Off Normally",
                         std::string(lineWidth, '*'),
                     });
}

}  // namespace dropfiles
