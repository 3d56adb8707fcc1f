#pragma once
// The door's session log, TOLVEX.LOG in the node's folder: what each session
// did, one line per event, in the manner of a mailer's log so that log tools
// and grep read it:
//   + 21 Dec 05:08:56 [4711] session: "Marta Klein", node 10, DOOR.SYS ...
// a level mark ("+" an event, "-" a detail, "?" a file that failed or a
// warning, "!" the failure that ended the session), the day and month, the
// time, the process id, then the event. A session's first line ends with
// its year (tolvex/log_reader.h). Whatever comes from outside goes through
// one filter on its way in (platform/visible_controls.h): the log is UTF-8
// text no caller can break a line of, and file names are written as
// tolvex/log_names.h says. Every line is appended under a record lock, so nodes
// that share the folder never mix their lines. A log that cannot be written
// never fails the session: the console says so once and the session goes on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvex/exchange.h"
#include "session/door.h"

namespace tolvex {

// TOLVEX_LOG when set ("none" turns the log off), else TOLVEX.LOG here.
std::optional<std::string> sessionLogPath(platform::FileSystem& files, const platform::Environment& environment);

// One line of the log, with its line end.
std::string sessionLogLine(char level, const platform::LocalTime& when, long processId, const std::string& event);

// The bytes and the count of files one way.
struct FileTally {
    int files = 0;
    int64_t bytes = 0;
};

class SessionLog : public vantry::SessionRecorder {
public:
    // Logs to `path`; nothing when it is empty.
    SessionLog(vantry::Door& door, std::optional<std::string> path);

    // After the account lookup: who called, the node it matched (or that
    // none did), the drop file and the line.
    void sessionStarted(const DoorSettings& settings);
    void received(const std::optional<DriverRun>& run);
    // Before the send: each of the node's outbound files that goes out.
    void queued(const std::vector<std::string>& files);
    void sent(const SendResult& outcome);
    // The send phase did not run the driver, and why.
    void sendNotRun(const std::string& why);

    void sessionEnded(const vantry::Door& door, vantry::SessionEnd end) override;
    void sessionFailed(const vantry::Door& door, const std::string& failure) override;

    const FileTally& receivedTally() const { return in_; }
    const FileTally& sentTally() const { return out_; }

private:
    // A line of the moment now, or of the moment given.
    void write(char level, const std::string& event);
    void write(char level, const std::string& event, const platform::LocalTime& when);
    // A file's line, of the moment its transfer ended where the driver told it.
    void writeFileEvent(char level, const TransferLogEntry& e, const std::string& event);
    void driverOutcome(const char* direction, const DriverRun& run);
    void beginUnfinished();
    void closing(const std::string& how);
    void warnOfWaitingFiles();
    std::string nodeText() const;

    vantry::Door& door_;
    std::optional<std::string> path_;
    bool started_ = false;
    bool failedToWrite_ = false;
    std::string node_;
    DoorSettings settings_;
    FileTally in_;
    FileTally out_;
    int outboundGone_ = 0;  // the node's outbound files confirmed sent
    std::string whyNothingWent_;
};

}  // namespace tolvex
