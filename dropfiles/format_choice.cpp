// Which drop-file format a session uses: the reader is chosen by the end of
// the drop file's name, the writer by the kind the reader left behind.
//
// Only DOOR.SYS is read and written so far. The other formats are recognised
// and named in a plain message on the sysop's console: their reader stops the
// door instead of running on with a session that was never filled in, their
// writer leaves the BBS's file untouched.
#include <algorithm>
#include <cctype>
#include <string>

#include "dropfiles/common.h"
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "platform/dos.h"
#include "vantry/session_end.h"
#include "vantry/text.h"

namespace vantry {
namespace {

using Operation = void (*)(Door&);

struct ReaderChoice {
    const char* name;         // what the end of the path is compared with
    size_t tailLength;        // how many of its last characters are compared
    bool anywhereInTail;      // the name may stand anywhere in that tail
    const char* format;       // the format as the sysop knows it
    Operation reader;         // nullptr: not supported yet
    int16_t startUpLocation;  // start-up's error location while it reads
};

constexpr int16_t unknownFormatLocation = 21;

// In the order the names are tested.
constexpr ReaderChoice readerChoices[] = {
    {"PCBOARD.SYS", 11, false, "PCBOARD.SYS", nullptr, 11},
    {"USERS.SYS", 9, false, "USERS.SYS", nullptr, 12},
    {"DOOR.SYS", 8, false, "DOOR.SYS", readDoorSys, 13},
    {"CALLINFO.BBS", 12, false, "CALLINFO.BBS", nullptr, 14},
    {"DORINFO", 12, true, "DORINFOx.DEF", nullptr, 16},
    {"SFDOORS.DAT", 11, false, "SFDOORS.DAT", nullptr, 17},
    {"USERINFO.DAT", 12, false, "USERINFO.DAT", nullptr, 18},
    {"GTUSER.BBS", 10, false, "GTUSER.BBS", nullptr, 19},
    {"TRIBBS.SYS", 10, false, "TRIBBS.SYS", nullptr, 21},
};

struct WriterChoice {
    int16_t kind;
    const char* format;
    Operation writer;  // nullptr: not supported yet
};

constexpr int16_t kindNotUsed = 5;
constexpr int16_t kindGtuser = 9;

constexpr WriterChoice writerChoices[] = {
    {1, "PCBOARD.SYS", nullptr},  {2, "USERS.SYS", nullptr},     {3, "DOOR.SYS", writeDoorSys},
    {4, "CALLINFO.BBS", nullptr}, {6, "DORINFOx.DEF", nullptr},  {7, "SFDOORS.DAT", nullptr},
    {8, "USERINFO.DAT", nullptr}, {10, "TRIBBS.SYS", nullptr},
};

std::string upperTail(const std::string& path, size_t length) {
    return upperCased(path.substr(path.size() > length ? path.size() - length : 0));
}

bool matches(const ReaderChoice& choice, const std::string& path) {
    const std::string tail = upperTail(path, choice.tailLength);
    return choice.anywhereInTail ? tail.find(choice.name) != std::string::npos : tail == choice.name;
}

// Shown on the local console only: it is the sysop who can change what the
// BBS writes.
void showUnsupportedFormat(Door& door, const std::string& format) {
    platform::Console& console = door.os.console;
    console.clearWindow();
    console.bell();
    console.setColour(12, 0);
    console.moveCursor(19, 20);
    console.print(format + " drop files are not supported yet.");
    console.moveCursor(20, 20);
    console.print("Set the BBS up to write DOOR.SYS for this door.");
    platform::delaySeconds(door.os, 3);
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
        // A door that cannot read its caller's drop file cannot serve the
        // caller: it ends the way a configuration error does.
        if (!choice.reader) {
            showUnsupportedFormat(door, choice.format);
            terminate(door);
        }
        choice.reader(door);
        return true;
    }
    return false;
}

bool writeDropFile(Door& door) {
    const int16_t kind = door.session.dropFileKind;
    if (kind == kindNotUsed || kind == kindGtuser) return true;
    for (const WriterChoice& choice : writerChoices) {
        if (choice.kind != kind) continue;
        // The BBS's file is left as it was and the session end goes on, so
        // that the caller is still logged off or handed back properly.
        if (choice.writer) {
            choice.writer(door);
        } else {
            showUnsupportedFormat(door, choice.format);
        }
        return true;
    }
    return false;
}

}  // namespace vantry
