// Which drop-file format a session uses. One table names every format: the
// end of the drop file's name chooses its row, whose reader leaves the row's
// kind behind, and the kind chooses the row whose writer hands the file back.
#include <algorithm>
#include <cctype>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "session/door.h"
#include "session/text.h"

namespace vantry {
namespace {

using Operation = void (*)(Door&);

struct DropFileFormat {
    const char* name;         // what the end of the path is compared with; nullptr: no file has the kind
    size_t tailLength;        // how many of its last characters are compared
    bool anywhereInTail;      // the name may stand anywhere in that tail
    DropFileKind kind;        // what the reader leaves in dropFileKind
    Operation reader;
    Operation writer;         // nullptr: nothing is written back
    int16_t startUpLocation;  // start-up's error location while it reads
};

constexpr int16_t unknownFormatLocation = 21;

// In the order the names are tested.
using K = DropFileKind;
constexpr DropFileFormat formats[] = {
    {"PCBOARD.SYS", 11, false, K::pcboardSys, readPcboardSys, writePcboardSys, 11},
    {"USERS.SYS", 9, false, K::usersSys, readUsersSys, writeUsersSys, 12},
    {"DOOR.SYS", 8, false, K::doorSys, readDoorSys, writeDoorSys, 13},
    {"CALLINFO.BBS", 12, false, K::callinfo, readCallinfo, writeCallinfo, 14},
    {"DORINFO", 12, true, K::dorinfo, readDorinfo, writeDorinfo, 16},
    {"SFDOORS.DAT", 11, false, K::sfdoors, readSfdoors, writeSfdoors, 17},
    {"USERINFO.DAT", 12, false, K::userinfo, readUserinfoWithDoorSys, writeUserinfo, 18},
    {"GTUSER.BBS", 10, false, K::gtuser, readGtuser, nullptr, 19},
    {"TRIBBS.SYS", 10, false, K::tribbs, readTribbs, writeTribbs, unknownFormatLocation},
    {"DOOR32.SYS", 10, false, K::door32Sys, readDoor32Sys, nullptr, unknownFormatLocation},
    {nullptr, 0, false, K::unused, nullptr, nullptr, unknownFormatLocation},
};

std::string upperTail(const std::string& path, size_t length) {
    return upperCased(path.substr(path.size() > length ? path.size() - length : 0));
}

bool matches(const DropFileFormat& format, const std::string& path) {
    if (!format.name) return false;
    const std::string tail = upperTail(path, format.tailLength);
    return format.anywhereInTail ? tail.find(format.name) != std::string::npos : tail == format.name;
}

const DropFileFormat* formatNamed(const std::string& path) {
    const auto found = std::find_if(std::begin(formats), std::end(formats),
                                    [&](const DropFileFormat& format) { return matches(format, path); });
    return found == std::end(formats) ? nullptr : found;
}

}  // namespace

int16_t dropFileStartUpLocation(const std::string& path) {
    const DropFileFormat* format = formatNamed(path);
    return format ? format->startUpLocation : unknownFormatLocation;
}

bool readDropFile(Door& door) {
    const DropFileFormat* format = formatNamed(door.session.dropFilePath);
    if (!format) return false;
    format->reader(door);
    return true;
}

bool writeDropFile(Door& door) {
    for (const DropFileFormat& format : formats) {
        if (format.kind != door.session.dropFileKind) continue;
        if (format.writer) format.writer(door);
        return true;
    }
    return false;
}

}  // namespace vantry
