// Which drop-file format a session uses: the reader is chosen by the end of
// the drop file's name, the writer by the kind the reader left behind.
#include <algorithm>
#include <cctype>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "vantry/text.h"

namespace vantry {
namespace {

using Operation = void (*)(Door&);

struct ReaderChoice {
    const char* name;         // what the end of the path is compared with
    size_t tailLength;        // how many of its last characters are compared
    bool anywhereInTail;      // the name may stand anywhere in that tail
    Operation reader;
    int16_t startUpLocation;  // start-up's error location while it reads
};

constexpr int16_t unknownFormatLocation = 21;

// In the order the names are tested.
constexpr ReaderChoice readerChoices[] = {
    {"PCBOARD.SYS", 11, false, readPcboardSys, 11},
    {"USERS.SYS", 9, false, readUsersSys, 12},
    {"DOOR.SYS", 8, false, readDoorSys, 13},
    {"CALLINFO.BBS", 12, false, readCallinfo, 14},
    {"DORINFO", 12, true, readDorinfo, 16},
    {"SFDOORS.DAT", 11, false, readSfdoors, 17},
    {"USERINFO.DAT", 12, false, readUserinfoWithDoorSys, 18},
    {"GTUSER.BBS", 10, false, readGtuser, 19},
    {"TRIBBS.SYS", 10, false, readTribbs, unknownFormatLocation},
    {"DOOR32.SYS", 10, false, readDoor32Sys, unknownFormatLocation},
};

struct WriterChoice {
    DropFileKind kind;
    Operation writer;  // nullptr: nothing is written back
};

using K = DropFileKind;
constexpr WriterChoice writerChoices[] = {
    {K::pcboardSys, writePcboardSys}, {K::usersSys, writeUsersSys}, {K::doorSys, writeDoorSys},
    {K::callinfo, writeCallinfo},     {K::unused, nullptr},         {K::dorinfo, writeDorinfo},
    {K::sfdoors, writeSfdoors},       {K::userinfo, writeUserinfo}, {K::gtuser, nullptr},
    {K::tribbs, writeTribbs},         {K::door32Sys, nullptr},
};

std::string upperTail(const std::string& path, size_t length) {
    return upperCased(path.substr(path.size() > length ? path.size() - length : 0));
}

bool matches(const ReaderChoice& choice, const std::string& path) {
    const std::string tail = upperTail(path, choice.tailLength);
    return choice.anywhereInTail ? tail.find(choice.name) != std::string::npos : tail == choice.name;
}

}  // namespace

int16_t dropFileStartUpLocation(const std::string& path) {
    for (const ReaderChoice& choice : readerChoices) {
        if (matches(choice, path)) return choice.startUpLocation;
    }
    return unknownFormatLocation;
}

bool readDropFile(Door& door) {
    for (const ReaderChoice& choice : readerChoices) {
        if (!matches(choice, door.session.dropFilePath)) continue;
        choice.reader(door);
        return true;
    }
    return false;
}

bool writeDropFile(Door& door) {
    for (const WriterChoice& choice : writerChoices) {
        if (choice.kind != door.session.dropFileKind) continue;
        if (choice.writer) choice.writer(door);
        return true;
    }
    return false;
}

}  // namespace vantry
