/*
 * Writes a session's story into the log as the door goes through its phases: the start, the files
 * received, the queue, the files sent and the end. Each phase turns its result into events, and
 * the events go through one write function that filters, stamps and appends them. Along the way
 * the tallies, the node and the reason nothing went out are remembered, and the closing uses them
 * for its warning and its last line. The start has to come before the other phases, since it sets
 * the node they name; a session that closes without it gets a substitute opening line.
 */
#include "tolvex/session_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/visible_controls.h"
#include "tolvex/file_failure.h"
#include "tolvex/log_names.h"
#include "tolvex/log_reader.h"
#include "tolvex/received_file_lines.h"
#include "vantry/local_notice.h"
#include "vantry/session_facts.h"
#include "session/text.h"

namespace tolvex {

namespace {

constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string quoted(const std::string& text) { return platform::quotedVisibleText(text); }

// The driver's records in the order the files went, where it told when each
// began; as it wrote them where it did not.
std::vector<TransferLogEntry> inTheOrderTheyWent(const std::optional<DriverRun>& run) {
    // The sort works on a copy, so the run keeps its records as the driver wrote them. No run, or
    // a run without a log, gives an empty list.
    std::vector<TransferLogEntry> entries = run && run->log ? *run->log : std::vector<TransferLogEntry>{};
    // A single record without a start time leaves the whole list in the driver's order, since a 0
    // would otherwise sort to the front.
    const bool timed = std::all_of(entries.begin(), entries.end(), [](const TransferLogEntry& e) { return e.beganMs != 0; });
    if (timed) {
        // The sort is stable, so files that began in the same millisecond stay in the order the
        // driver wrote them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TransferLogEntry& a, const TransferLogEntry& b) { return a.beganMs < b.beganMs; });
    }
    return entries;
}

}  // namespace

std::optional<std::string> sessionLogPath(platform::FileSystem& files, const platform::Environment& environment) {
    const std::string chosen = platform::valueOr(environment, "TOLVEX_LOG");
    // Unset and empty are treated alike here: both give the default name.
    if (chosen.empty()) return files.resolve("TOLVEX.LOG");
    if (chosen == "none") return std::nullopt;
    return files.resolve(chosen);
}

std::string sessionLogLine(char level, const platform::LocalTime& when, long processId, const std::string& event) {
    char stamp[32];
    // A month outside 1 to 12 is shown as Jan, which keeps the index inside the table of twelve
    // names.
    const int month = when.month >= 1 && when.month <= 12 ? when.month - 1 : 0;
    std::snprintf(stamp, sizeof stamp, "%02d %s %02d:%02d:%02d", when.day, monthNames[month], when.hour, when.minute,
                  when.second);
    return std::string(1, level) + " " + stamp + " [" + std::to_string(processId) + "] " + event + "\r\n";
}

SessionLog::SessionLog(vantry::Door& door, std::optional<std::string> path) : door_(door), path_(std::move(path)) {}

void SessionLog::write(char level, const std::string& event) { write(level, event, door_.os.clock.now()); }

// An end time of 0 means the driver told none, and the line then takes the present moment.
void SessionLog::writeFileEvent(char level, const TransferLogEntry& e, const std::string& event) {
    write(level, event, e.endedMs != 0 ? door_.os.clock.localTimeAt(e.endedMs) : door_.os.clock.now());
}

// After the first failure later calls return at once, so the log is not tried again in this
// session. Only platform::Failure is caught; another exception would pass through to the caller.
void SessionLog::write(char level, const std::string& event, const platform::LocalTime& when) {
    if (!path_ || failedToWrite_) return;
    try {
        // The one way into the log: whatever the event holds from outside (a
        // caller's file name, the driver's words, drop-file text) shows as
        // printable UTF-8 and cannot end the line.
        const long process = door_.os.environment.processId();
        door_.os.files.appendLocked(*path_, sessionLogLine(level, when, process, platform::visibleText(event)));
    } catch (const platform::Failure& failure) {
        // Once, where the sysop looks, and never towards the caller: the
        // status row, which the next refresh redraws. The reason first: a
        // long path may not fit the row.
        failedToWrite_ = true;
        vantry::showLocalNotice(door_.os.console, 24,
                                vantry::cannotWrite("the log", failure) + ", going on without it: " + *path_);
    }
}

// An empty node_ stands for a session with no account matched, or one whose lookup never came.
std::string SessionLog::nodeText() const { return node_.empty() ? "no node" : "node " + node_; }

void SessionLog::sessionStarted(const DoorSettings& settings) {
    const vantry::Session& s = door_.session;
    started_ = true;
    const vantry::LineFacts line = vantry::examineLine(door_.os.environment, s);
    std::string event = "session: " + quoted(s.userName);
    if (settings.accountFound) {
        // The node is set only for an account that was found. The closing lines and the warning
        // about waiting files depend on that.
        node_ = vantry::trimmed(settings.accountNodeText);
        event += ", node " + node_;
    } else {
        event += ", no account in tolvex.dat";
    }
    if (s.dropFileKind != vantry::DropFileKind::none) {
        event += ", " + vantry::dropFileKindName(s.dropFileKind) + " " + door_.os.files.resolve(s.dropFilePath);
    }
    event += ", line " + line.description;
    // The telnet part is left out when localMode is 1.
    if (s.localMode != 1) event += line.telnet ? ", telnet" : ", no telnet";
    // Kept for the end of the session, when the outbound folder is searched again for files still
    // waiting.
    settings_ = settings;
    write(settings.accountFound ? '+' : '?', event + yearMark(door_.os.clock.now().year));
}

// The driver's own messages come first, then a stop by the door, then the status. A stopped driver
// that also left no log gets both lines; a run with a log and status 0 gets neither.
void SessionLog::driverOutcome(const char* direction, const DriverRun& run) {
    for (const std::string& message : run.messages) write('-', std::string("driver: ") + message);
    if (run.stoppedBy == DriverStop::sysop) write('?', std::string(direction) + ": stopped by the sysop");
    if (run.stoppedBy == DriverStop::stalled) write('?', std::string(direction) + ": stopped, a minute without progress");
    if (!run.log) {
        write('-', std::string(direction) + ": the driver wrote no transfer log; it ended with status " +
                       std::to_string(run.exitStatus));
    } else if (run.exitStatus != 0) {
        write('-', std::string(direction) + ": the driver ended with status " + std::to_string(run.exitStatus));
    }
}

// No run at all means that the IN folder could not be made, so there is no driver outcome to tell.
void SessionLog::received(const std::optional<DriverRun>& run) {
    if (!run) {
        write('?', "rcvd: nothing, the IN folder could not be made");
        return;
    }
    for (const TransferLogEntry& e : inTheOrderTheyWent(run)) {
        // Only whole files are counted. With 70000 and 1000 bytes received whole and 4096 of a
        // file cut off, the tally is 2 files and 71000 bytes.
        if (wentWhole(e)) {
            ++in_.files;
            in_.bytes += e.bytes;
        }
        // One record can give several lines, and they share the end time of its transfer.
        for (const LogEvent& line : receivedFileLines(e, nodeText(), run->stoppedBy)) {
            writeFileEvent(line.level, e, line.text);
        }
    }
    driverOutcome("rcvd", *run);
}

void SessionLog::queued(const std::vector<std::string>& files) {
    // An empty queue is an event too: the node list goes all the same.
    if (files.empty()) write('+', "queue: nothing waits for " + nodeText());
    for (const std::string& file : files) {
        // The size is asked for now, before the send, while the file is still in its folder.
        write('+', "queued: " + loggedName(file) + " (" + std::to_string(door_.os.files.facts(file).size) +
                       " bytes, " + nodeText() + ")");
    }
}

// Only remembered here; it reaches the log if the session ends with files still waiting.
void SessionLog::sendNotRun(const std::string& why) { whyNothingWent_ = why; }

namespace {

// Why a send that ran confirmed none of the node's files.
std::string whyNoneWent(const SendResult& outcome) {
    // The tests run from the most telling cause to the least, and the first that fits is the
    // answer. A stop by the door comes before a missing log, because a driver that was stopped may
    // have written none.
    const DriverRun& run = outcome.run;
    if (run.stoppedBy == DriverStop::sysop) return "the sysop stopped the send";
    if (run.stoppedBy == DriverStop::stalled) return "the send stopped, a minute without progress";
    if (!run.log) return "the driver wrote no transfer log; it ended with status " + std::to_string(run.exitStatus);
    const auto& entries = *run.log;
    // The check for an empty list is needed because all_of is true of no entries, and a driver
    // that logged nothing would be told as a refusal.
    const bool allRefused = !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.status == 's';
    });
    if (allRefused) return "the caller refused them";
    // One lost line among the entries is enough, and it is preferred to the exit status that goes
    // with it.
    for (const TransferLogEntry& e : entries) {
        if (e.status == 'L') return "the line was lost";
    }
    if (run.exitStatus != 0) return "the driver ended with status " + std::to_string(run.exitStatus);
    return "the driver confirmed none of them";
}

}  // namespace

// Tells each transfer first, then how the driver ended, then what became of the files on disk.
void SessionLog::sent(const SendResult& outcome) {
    for (const TransferLogEntry& e : inTheOrderTheyWent(outcome.run)) {
        const std::string resumed = e.resumedFrom > 0 ? ", resumed at " + std::to_string(e.resumedFrom) : "";
        if (wentWhole(e)) {
            // This tally counts every file that went whole, also one that is on none of the
            // outcome's lists. Whether the node's own mail went is counted apart, in
            // outboundGone_.
            ++out_.files;
            out_.bytes += e.bytes;
            writeFileEvent('+', e, "sent: " + loggedName(e.path) + " (" + std::to_string(e.bytes) + ", " +
                                       std::to_string(e.charactersPerSecond) + " CPS, " + nodeText() + resumed + ")");
        } else if (e.status == 's') {
            writeFileEvent('-', e, "skipped: " + loggedName(e.path) + " (the receiver refused it, " + nodeText() + ")");
        } else {
            writeFileEvent('?', e, "sent failed: " + loggedName(e.path) + " (" + std::to_string(e.bytes) + ", " +
                                       failureOf(e, outcome.run.stoppedBy) + ", " + nodeText() + resumed + ")");
        }
    }
    driverOutcome("sent", outcome.run);
    for (const std::string& file : outcome.kept) {
        write('-', "kept: " + loggedName(file) + " (not confirmed sent, " + nodeText() + ")");
    }
    for (const std::string& file : outcome.keptForItsName) {
        write('?', "kept: " + loggedName(file) + " (its name could forge a record in the driver's log, so it is never deleted; " +
                       nodeText() + ")");
    }
    for (const std::string& file : outcome.sentButKept) {
        write('?', "not deleted: " + loggedName(file) + " (sent, but it cannot be deleted; offered again, " +
                       nodeText() + ")");
    }
    for (const std::string& file : outcome.deleted) {
        write('+', "deleted: " + loggedName(file) + " (sent, " + nodeText() + ")");
    }
    // A file sent but not deleted counts as gone too, since it did reach the other side. Files
    // that were merely kept do not count.
    outboundGone_ += int(outcome.deleted.size() + outcome.sentButKept.size());
    // Replaces a reason given earlier. It is worked out even when files went, but it is read only
    // while outboundGone_ is 0.
    whyNothingWent_ = whyNoneWent(outcome);
}

// Mail that silently never goes out is what a sysop least finds: a session
// that ends with the node's files waiting, none of them sent, says so.
void SessionLog::warnOfWaitingFiles() {
    // One file gone is enough to silence the warning: with one deleted and one kept, the kept file
    // already has its own line.
    if (outboundGone_ > 0 || node_.empty()) return;
    // Node text that gives no number ends the matter, for there is then no node to search files
    // for.
    const std::optional<int16_t> node = accountNode(settings_.accountNodeText);
    if (!node) return;
    const std::vector<std::string> waiting = waitingFiles(door_.os.files, settings_, *node);
    if (waiting.empty()) return;
    uint64_t bytes = 0;
    for (const std::string& file : waiting) bytes += door_.os.files.facts(file).size;
    write('?', "nothing sent: " + vantry::countOf(int64_t(waiting.size()), "file") + " (" + std::to_string(bytes) +
                   " bytes) wait for " + nodeText() + ": " +
                   (whyNothingWent_.empty() ? "the session ended before its send phase" : whyNothingWent_));
}

// A session that ends before its account was looked up still gets its
// opening line, with what is known of it.
void SessionLog::beginUnfinished() {
    const vantry::Session& s = door_.session;
    started_ = true;
    std::string event = s.userName.empty() ? std::string("session: start-up did not finish")
                                           : "session: " + quoted(s.userName) + ", ended before the account lookup";
    if (!s.dropFilePath.empty()) event += ", drop file " + door_.os.files.resolve(s.dropFilePath);
    // A line that cannot serve is the likeliest reason, and the one the
    // sysop cannot see from here.
    if (const std::string problem = vantry::examineLine(door_.os.environment, s).problem; !problem.empty()) {
        event += ", line: " + problem;
    }
    write('+', event + yearMark(door_.os.clock.now().year));
}

// The warning is written before the "done" line, which stays the session's last.
void SessionLog::closing(const std::string& how) {
    if (!started_) beginUnfinished();
    warnOfWaitingFiles();
    write('+', "done (" + nodeText() + ", " + how + ", " + std::to_string(door_.session.minutesUsed) +
                   " min, S/R: " + std::to_string(out_.files) + "/" + std::to_string(in_.files) + " (" +
                   std::to_string(out_.bytes) + "/" + std::to_string(in_.bytes) + " bytes))");
}

void SessionLog::sessionEnded(const vantry::Door&, vantry::SessionEnd end) {
    closing(std::string("end ") + char(end));
}

// The opening line has to come before the failure. It also sets started_, so the closing does not
// write a second one.
void SessionLog::sessionFailed(const vantry::Door&, const std::string& failure) {
    if (!started_) beginUnfinished();
    write('!', "failed: " + failure);
    closing("error");
}

}  // namespace tolvex
