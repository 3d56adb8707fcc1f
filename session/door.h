#pragma once
// One running door: the shared session record, the platform it runs on, and
// the framework's own bookkeeping that the record has no field for.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/services.h"
#include "platform/text_file.h"
#include "session/cursor_reports.h"
#include "session/session_clock.h"
#include "session/session.h"

namespace vantry {

// The groups whose operations install an error trap; each keeps its own
// location numbering.
enum class TrapGroup : int { framework, output, clearLine, dropReader, dropWriter };
inline constexpr int trapGroupCount = 5;

struct TrapState {
    std::array<int16_t, trapGroupCount> location{};  // last numbered step begun, per group
    bool claimed = false;                            // a failure is on its way to the entry
    TrapGroup group = TrapGroup::framework;          // the group that claimed it
    int16_t claimedLocation = 0;
    bool ending = false;                             // the process is ending, not failing
};

struct Door;

// What the application keeps of the session beside the framework's own
// records (the door's session log). Told of the two ways a session ends; a
// recorder never fails the session.
class SessionRecorder {
public:
    virtual ~SessionRecorder() = default;
    // The session end, once the drop file is written back.
    virtual void sessionEnded(const Door& door, SessionEnd end) = 0;
    // The error reporter: the failure as the console shows it.
    virtual void sessionFailed(const Door& door, const std::string& failure) = 0;
};

struct Door {
    explicit Door(platform::Services& services) : os(services), clock(services.clock) {}

    Session session;
    platform::Services& os;
    // Started with the door; what the door measures runs on it.
    SessionClock clock;

    // The command line as the platform gives it: the arguments joined by
    // blanks, leading blanks removed, upper-cased.
    std::string commandLine;
    // The configuration file, left open by start-up after its own lines.
    std::unique_ptr<platform::TextReader> configFile;
    // The serial kit's carrier-loss event is delivered only while enabled.
    bool carrierEventEnabled = false;
    // Drop-file lines, by their number, whose count is too large for its
    // field: the door never changes them, so they go back as the BBS wrote
    // them.
    std::map<size_t, std::string> linesKeptAsRead;
    // The drop file's path as the existence test that every reader makes
    // first found it on disk, beside the path it was asked for: reading the
    // file then needs no second search.
    std::pair<std::string, std::string> dropFileFound;
    // The caller's bytes with its terminal's cursor reports taken out.
    CursorReports cursorReports;
    TrapState trap;
    // Held by the door, not by the application's flow, because the error
    // reporter runs after that flow has unwound. None: nothing is kept
    // beyond the framework's records.
    std::unique_ptr<SessionRecorder> recorder;
};

// Thrown to end the process: unwinds to the entry, which returns the code.
struct ProcessEnd {
    int exitCode;
};
// Ends the process with the stored exit code, by unwinding to the entry.
[[noreturn]] void terminate(Door& door);

}  // namespace vantry
