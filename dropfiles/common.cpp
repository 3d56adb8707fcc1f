// What every text drop-file reader does the same way: the existence check
// with its console message, reading a fixed number of lines, and yes/no text.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dropfiles/common.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

// Trims spaces alone, so a tab stays part of the value. For "  COM1:  " the first non-blank is at
// 2 and the last at 6, giving 6 - 2 + 1 = 5 characters.
std::string stripped(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> readDropLines(Door& door, size_t maxLines, bool strip) {
    std::vector<std::string> lines;
    lines.reserve(maxLines);
    const std::string& path = door.session.dropFilePath;
    // Uses the name checkDropFileExists resolved, provided dropFilePath is still the one it
    // checked; otherwise the path is opened as it stands.
    platform::TextReader file(door.os.files, door.dropFileFound.first == path ? door.dropFileFound.second : path);
    std::string line;
    while (lines.size() < maxLines && file.readLine(line)) lines.push_back(strip ? stripped(line) : line);
    // Pads a short file with empty strings, so a caller may index any line up to maxLines without
    // a bounds check.
    lines.resize(maxLines);
    return lines;
}

void checkDropFileExists(Door& door, int16_t location) {
    Trap trap(door, TrapGroup::dropReader);
    trap.at(location);
    door.dropFileFound = {door.session.dropFilePath, door.os.files.resolve(door.session.dropFilePath)};
    const std::string& path = door.dropFileFound.second;
    if (door.os.files.canOpen(path)) return;

    showDropFileTrouble(door, "Error reading System File!!");
    // The sysop's reason, as the open gives it: a FIFO or a device is there
    // but is no file, a folder is a folder, a file may be unreadable.
    std::string reason = platform::systemReason(ENOENT);
    try {
        std::fclose(door.os.files.openForReading(path));
    } catch (const platform::Failure& refused) {
        if (!refused.reason.empty()) reason = refused.reason;
    }
    throw platform::Failure{error::fileNotFound, path, reason};
}

void showDropFileTrouble(Door& door, const std::string& message) {
    platform::Console& console = door.os.console;
    console.clearWindow();
    console.bell();
    console.setColour(12, 0);
    console.moveCursor(19, 20);
    console.print(message);
    platform::delaySeconds(door.os, 4);
}

int16_t yesFlag(const std::string& text) { return text == "Y" ? -1 : 0; }

// Any flag but -1 gives "N", even 1.
const char* yesText(int16_t flag) { return flag == -1 ? "Y" : "N"; }

}  // namespace dropfiles
