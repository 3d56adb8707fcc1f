// Which drop-file format a session uses. One table names every format: the
// end of the drop file's name chooses its row, whose reader leaves the row's
// kind behind, and the kind chooses the row whose writer hands the file back.
#include <algorithm>
#include <cctype>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/readers.h"
#include "dropfiles/writers.h"
#include "session/text.h"

namespace dropfiles {
namespace {

using Operation = void (*)(Door&);

struct DropFileFormat {
    // The file's name as the sysop knows it (nullptr: no file has the kind).
    // As many of the path's last characters are compared with it whole, or,
    // for a name that carries the node, searched for `foundAnywhere`.
    const char* fileName;
    const char* foundAnywhere = nullptr;
    DropFileKind kind;           // what the reader leaves in dropFileKind
    Operation reader = nullptr;
    Operation writer = nullptr;  // nullptr: nothing is written back
    int16_t startUpLocation;     // start-up's error location while it reads
};

constexpr int16_t unknownFormatLocation = 21;

// In the order the names are tested.
using K = DropFileKind;
constexpr DropFileFormat formats[] = {
    {.fileName = "PCBOARD.SYS", .kind = K::pcboardSys, .reader = readPcboardSys, .writer = writePcboardSys,
     .startUpLocation = 11},
    {.fileName = "USERS.SYS", .kind = K::usersSys, .reader = readUsersSys, .writer = writeUsersSys,
     .startUpLocation = 12},
    {.fileName = "DOOR.SYS", .kind = K::doorSys, .reader = readDoorSys, .writer = writeDoorSys,
     .startUpLocation = 13},
    {.fileName = "CALLINFO.BBS", .kind = K::callinfo, .reader = readCallinfo, .writer = writeCallinfo,
     .startUpLocation = 14},
    {.fileName = "DORINFOx.DEF", .foundAnywhere = "DORINFO", .kind = K::dorinfo, .reader = readDorinfo,
     .writer = writeDorinfo, .startUpLocation = 16},
    {.fileName = "SFDOORS.DAT", .kind = K::sfdoors, .reader = readSfdoors, .writer = writeSfdoors,
     .startUpLocation = 17},
    {.fileName = "USERINFO.DAT", .kind = K::userinfo, .reader = readUserinfoWithDoorSys, .writer = writeUserinfo,
     .startUpLocation = 18},
    {.fileName = "GTUSER.BBS", .kind = K::gtuser, .reader = readGtuser, .startUpLocation = 19},
    {.fileName = "TRIBBS.SYS", .kind = K::tribbs, .reader = readTribbs, .writer = writeTribbs,
     .startUpLocation = unknownFormatLocation},
    {.fileName = "DOOR32.SYS", .kind = K::door32Sys, .reader = readDoor32Sys,
     .startUpLocation = unknownFormatLocation},
    // The kind no file has: a session of it hands nothing back.
    {.fileName = nullptr, .kind = K::unused, .startUpLocation = unknownFormatLocation},
};

std::string upperTail(const std::string& path, size_t length) {
    return upperCased(path.substr(path.size() > length ? path.size() - length : 0));
}

bool matches(const DropFileFormat& format, const std::string& path) {
    if (!format.fileName) return false;
    const std::string tail = upperTail(path, std::char_traits<char>::length(format.fileName));
    return format.foundAnywhere ? tail.find(format.foundAnywhere) != std::string::npos : tail == format.fileName;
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

const char* dropFileName(DropFileKind kind) {
    for (const DropFileFormat& format : formats) {
        if (format.kind == kind) return format.fileName;
    }
    return nullptr;
}

bool writeDropFile(Door& door) {
    for (const DropFileFormat& format : formats) {
        if (format.kind != door.session.dropFileKind) continue;
        if (format.writer) format.writer(door);
        return true;
    }
    return false;
}

}  // namespace dropfiles
