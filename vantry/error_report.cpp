#include "vantry/error_report.h"

#include <chrono>
#include <exception>
#include <new>
#include <string>

#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "vantry/error_banner.h"
#include "vantry/local_notice.h"
#include "session/signed_number.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace vantry {

namespace {

struct ErrorEntry {
    error::Code code;
    const char* text;
};

constexpr ErrorEntry errorTable[] = {
    {error::nextWithoutFor, "NEXT without FOR"},
    {error::syntaxError, "Syntax Error"},
    {error::returnWithoutGosub, "RETURN without GOSUB"},
    {error::outOfData, "Out of DATA"},
    {error::illegalFunctionCall, "Illegal Function Call"},
    {error::overflow, "Overflow"},
    {error::outOfMemory, "Out of Memory"},
    {error::subscriptOutOfRange, "Subscript out of range"},
    {error::duplicateDefinition, "Duplicate Definition"},
    {error::divisionByZero, "Division by Zero"},
    {error::typeMismatch, "Type Mismatch"},
    {error::outOfStringSpace, "Out of String Space"},
    {error::deviceTimeout, "Device Timeout"},
    {error::forWithoutNext, "FOR without NEXT"},
    {error::whileWithoutWend, "WHILE without WEND"},
    {error::wendWithoutWhile, "WEND without WHILE"},
    {error::fieldOverflow, "FIELD overflow"},
    {error::badFileNumber, "Bad File Number"},
    {error::fileNotFound, "File not found"},
    {error::badFileMode, "Bad File Mode"},
    {error::fileAlreadyOpen, "File already OPEN"},
    {error::deviceIoError, "Device I/O Error"},
    {error::fileAlreadyExists, "File Already Exists"},
    {error::diskFull, "Disk Full"},
    {error::inputPastEnd, "Input Past End"},
    {error::badRecordNumber, "Bad record number"},
    {error::badFileName, "Bad file name"},
    {error::deviceUnavailable, "Device unavailable"},
    {error::permissionDenied, "Permission denied"},
    {error::pathFileAccessError, "Path/File access error"},
    {error::pathNotFound, "Path not found"},
};

// A failure while the configuration file or one of these drop files was
// read leaves no caller to talk to: the session becomes local.
bool readingStartFiles(int16_t location) {
    switch (location) {
        case 10: case 20: case 30: case 40: case 50: case 60: case 70: return true;
        default: return false;
    }
}

// Waits in the kernel until the time is up, the sysop presses a key or the
// console is gone. The caller's line plays no part: bytes waiting there, or
// its hang-up, would end every wait at once and leave the door spinning.
void waitForLocalKey(Door& door, int seconds) {
    platform::Clock& clock = door.os.clock;
    const int64_t until = clock.monotonic().count() + seconds * 1000LL;
    for (int64_t now = clock.monotonic().count(); now < until; now = clock.monotonic().count()) {
        if (!door.os.console.readKey().empty()) return;
        if (!door.os.waiter.waitForConsole(std::chrono::milliseconds(until - now))) return;
    }
}

void showFailure(Door& door, const char* text, const std::string& detail) {
    platform::Console& console = door.os.console;
    showErrorBanner(door);
    console.moveCursor(20, 20);
    console.setColour(28, 0);
    console.print(text);
    console.setColour(15, 0);
    console.print("  Aborting.......\r\n");
    if (!detail.empty()) {
        // Below the error, where the sysop reads it; a long path starts at
        // the left edge so that as much of it as possible stays on the row.
        console.moveCursor(21, detail.size() <= 60 ? 20 : 1);
        console.setColour(7, 0);
        console.print(detail + "\r\n");
    }
    waitForLocalKey(door, 2);
}

std::string logLine(Door& door, int16_t errorCode, int16_t location) {
    return "Vantry: ERROR # " + signedNumber(errorCode) + " " + " in Line" + signedNumber(location) + " " +
           " ON " + todayDate(door) + " AT " + timeOfDay(door) + "\r\n";
}

}  // namespace

const char* errorText(int16_t errorCode) {
    for (const ErrorEntry& entry : errorTable) {
        if (entry.code == errorCode) return entry.text;
    }
    return "Undefined error";
}

std::string whatFailed(const Door& door, const platform::Failure& failure) {
    std::string subject = failure.subject;
    const TrapState& trap = door.trap;
    const bool inDropFile =
        trap.claimed && (trap.group == TrapGroup::dropReader || trap.group == TrapGroup::dropWriter);
    if (subject.empty() && inDropFile && !door.session.dropFilePath.empty()) {
        subject = door.dropFileFound.first == door.session.dropFilePath ? door.dropFileFound.second
                                                                        : door.os.files.resolve(door.session.dropFilePath);
    }
    if (subject.empty()) return failure.reason;
    return failure.reason.empty() ? subject : subject + ": " + failure.reason;
}

void reportError(Door& door, int16_t errorCode, int16_t location) { reportError(door, errorCode, location, ""); }

void reportError(Door& door, int16_t errorCode, int16_t location, const std::string& detail) {
    Session& s = door.session;
    door.trap.ending = true;
    if (readingStartFiles(location)) {
        s.localMode = 1;
        s.localDisplay = -1;
    }
    // The reporter is the last word: a failure of its own screen or of the
    // log must not keep the door from ending.
    try {
        showFailure(door, errorText(errorCode), detail);
    } catch (const platform::Failure&) {
    }
    if (door.recorder) {
        std::string line = std::string(errorText(errorCode)) + " (error " + std::to_string(errorCode) +
                           " at location " + std::to_string(location) + ")";
        if (!detail.empty()) line += ": " + detail;
        door.recorder->sessionFailed(door, line);
    }
    try {
        door.os.files.appendLocked("VANTRY.ERR", logLine(door, errorCode, location));
    } catch (const platform::Failure& failure) {
        showLocalNotice(door.os.console, 23, cannotWrite("VANTRY.ERR", failure));
    }
    // The BBS takes the line back with the caller still on it: the port is
    // released with its settings restored, and closing never hangs up.
    if (door.os.line.isOpen()) door.os.line.closePort();
    // Exit code 0, unless a logoff had stored its code already: the BBS
    // gets the last code stored however the process ends.
    throw ProcessEnd{door.os.dos.storedExitCode()};
}

namespace {

// Where a failure that escaped the body is reported: at the location of the
// trap that claimed it, after the framework's trap cleared the screen.
[[noreturn]] void reportEscaped(Door& door, const platform::Failure& failure) {
    const TrapState& trap = door.trap;
    if (trap.claimed && trap.group == TrapGroup::framework) clearLocalScreen(door);
    reportError(door, failure.code, trap.claimed ? trap.claimedLocation : int16_t(0), whatFailed(door, failure));
}

}  // namespace

int runEntry(Door& door, const std::function<void()>& body) {
    try {
        try {
            body();
        } catch (const platform::Failure& failure) {
            reportEscaped(door, failure);
        } catch (const std::bad_alloc&) {
            reportEscaped(door, platform::Failure{error::outOfMemory});
        } catch (const std::exception& e) {
            reportEscaped(door, platform::Failure{error::illegalFunctionCall, "", e.what()});
        }
    } catch (const ProcessEnd& end) {
        return end.exitCode;
    }
    return door.os.dos.storedExitCode();
}

}  // namespace vantry
