/*
 * Runs a door's start-up code over services that open no line, start no program and do not wait,
 * then turns what it finds into a report. checkSetUp builds the platform and the door, and the
 * report functions then run in the order a session would need their results: start-up fills the
 * session, the configuration items follow, then the account, then the outbound folder. A failing
 * step ends that chain, but the folder checks at the end run in any case. The functions share the
 * door's session and one Report, which prints facts at once and holds problems back for the end,
 * where their presence decides the return value.
 */
#include "tolvex/setup_check.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "dropfiles/door32_sys.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/real_clock.h"
#include "platform/services.h"
#include "platform/visible_controls.h"
#include "tolvex/account_lookup.h"
#include "dsz_common/door_identity.h"
#include "tolvex/exchange.h"
#include "tolvex/log_names.h"
#include "tolvex/outbound_census.h"
#include "tolvex/protocol_driver.h"
#include "tolvex/receive_store_report.h"
#include "tolvex/session_log.h"
#include "vantry/command_line.h"
#include "vantry/error_report.h"
#include "vantry/session_facts.h"
#include "vantry/startup.h"
#include "session/text.h"

namespace tolvex {

namespace {

// The time of day as ever, but no waiting: start-up's pauses after a
// message are for a sysop watching a session, not for this report.
class NoWaitClock : public platform::RealClock {
public:
    void sleep(std::chrono::milliseconds) override {}
};

// A line that is never opened. What start-up would open is kept, and a
// handed-over line is taken as answering, so that start-up runs on to its
// end; whether the line could serve is examined apart.
class UnopenedLine : public platform::Line {
public:
    // A fossil request gets a fixed number and so counts as answered; a request for another driver
    // gets nullopt. Nothing is opened in either case, which is why isOpen stays false and
    // pollDescriptor gives -1.
    std::optional<int16_t> openPort(const platform::PortRequest& request) override {
        if (request.driver == platform::PortDriver::fossil) return 6484;
        return std::nullopt;
    }
    void closePort() override {}
    void purgeInput() override {}
    bool inputWaiting() override { return false; }
    uint8_t readByte() override { return 0; }
    bool noCarrier() override { return false; }
    void setDtr(bool) override {}
    void sendText(std::string_view) override {}
    bool isOpen() const override { return false; }
    int pollDescriptor() const override { return -1; }
    int beginChildUse() override { return -1; }
    void endChildUse() override {}
};

// Fixed answers in place of the host's: the version is 7.0 wherever the check runs, and an exit
// code handed in is dropped, so storedExitCode gives 0 even after storeExitCode.
class ReportDos : public platform::DosServices {
public:
    void version(int16_t& major, int16_t& minor) override {
        major = 7;
        minor = 0;
    }
    void storeExitCode(uint8_t) override {}
    uint8_t storedExitCode() const override { return 0; }
};

// Keeps the check from launching anything. start hands back a null pointer, so code that uses this
// runner has no running program to wait for or talk to.
class NoRunner : public platform::Runner {
public:
    std::unique_ptr<platform::RunningProgram> start(const std::vector<std::string>&, int,
                                                    const platform::EnvironmentChanges&) override {
        return nullptr;
    }
    void runShell() override {}
};

// Each wait returns at once, and waitForConsole reports false, so code that waits for a key here
// is not held up.
class NoWaiter : public platform::Waiter {
public:
    void waitForInput(std::chrono::milliseconds) override {}
    void waitForProgram(const platform::RunningProgram&, std::chrono::milliseconds) override {}
    bool waitForConsole(std::chrono::milliseconds) override { return false; }
};

// Everything a session reaches, with no terminal and no line.
struct ReportPlatform {
    NoWaitClock clock;
    UnopenedLine line;
    // Without a terminal the console still keeps its rows, and consoleWords reads them back after
    // a start-up that stopped.
    platform::Console console{nullptr};
    ReportDos dos;
    NoRunner runner;
    NoWaiter waiter;
    // Must stay last: members are initialised in the order of declaration, and this one is built
    // from those above it.
    platform::Services services;

    ReportPlatform(platform::FileSystem& files, platform::Environment& environment)
        : services{clock, line, console, dos, runner, waiter, files, environment} {}
};

class Report {
public:
    // Holds a reference to the stream, so the stream must outlive the report.
    explicit Report(std::ostream& out) : out_(out) {}
    // Everything printed from outside (names, paths, drop-file text) goes
    // through the log's filter: the sysop's terminal shows it, never obeys it.
    void fact(const std::string& what, const std::string& value) {
        // Values line up in one column. "Caller" has 6 characters, so 8 spaces follow its colon
        // and the value starts after 15 characters; "IN" gets 12 spaces and ends up at the same
        // place. A label of 14 or more gets a single space, and the size test also keeps the
        // unsigned subtraction from wrapping round.
        out_ << what << ':' << std::string(what.size() < 14 ? 14 - what.size() : 1, ' ')
             << platform::visibleText(value) << '\n';
    }
    // Kept until finish, so that problems found along the way stand together below the facts, in
    // the order they were found.
    void problem(const std::string& sentence) { problems_.push_back(platform::visibleText(sentence)); }
    // To be called last, and once: it prints the collected problems and gives the value that
    // checkSetUp returns. A single problem is enough for 1, however many facts were fine.
    int finish() {
        out_ << '\n';
        if (problems_.empty()) {
            out_ << "No problems: a session could run.\n";
            return 0;
        }
        for (const std::string& p : problems_) out_ << "Problem: " << p << '\n';
        return 1;
    }

private:
    std::ostream& out_;
    std::vector<std::string> problems_;
};

// The path as given and, where the system found it under another name (a
// drive mapping, another letter case), the file that was used.
std::string shownResolved(platform::FileSystem& files, const std::string& dosPath) {
    const std::string found = files.resolve(dosPath);
    // lexically_normal removes "." and ".." from the text of the path without touching the disk. A
    // relative path never equals the absolute one, so it is shown with both: "OUT" used from
    // /bbs/node1 becomes "OUT (/bbs/node1/OUT)" when it is found under its own name.
    const std::filesystem::path absolute = std::filesystem::path(files.absolute(found)).lexically_normal();
    return absolute.string() == dosPath ? dosPath : dosPath + " (" + absolute.string() + ")";
}

// What the console of a start-up that stopped said: its rows, joined.
std::string consoleWords(const platform::Console& console) {
    std::string words;
    for (int row = 1; row <= 23; ++row) {
        const std::string text = vantry::trimmed(console.rowText(row));
        // Blank rows and rows made only of "#" and spaces are frame, not message. Rows "####", "No
        // file" and "####" give "No file", while a row such as "# No file #" is kept with its
        // marks.
        if (text.empty() || text.find_first_not_of("# ") == std::string::npos) continue;
        words += (words.empty() ? "" : " ") + text;
    }
    return words;
}

// Start-up as a session runs it; false when it would stop the session.
bool startLikeASession(vantry::Door& door, Report& report) {
    vantry::Session& s = door.session;
    // Set before startUp, which gets nothing but the door and must find these values in its
    // session already.
    s.doorName = doorName;
    s.doorVersion = doorVersion;
    s.inactivityTimeout = 240;
    // Start-up can stop in two ways: a Failure carries a code to describe, while for a ProcessEnd
    // the reason is taken from the console's rows. Both are caught here so that the report goes on
    // to the folders; other exceptions pass through to the caller.
    try {
        vantry::startUp(door);
        return true;
    } catch (const platform::Failure& failure) {
        const std::string detail = vantry::whatFailed(door, failure);
        // The location is known only when the trap was claimed; otherwise the report says 0.
        const int16_t location = door.trap.claimed ? door.trap.claimedLocation : int16_t(0);
        // The sentence ends in exactly one full stop: a detail that brings its own gets no second,
        // and without a detail the stop follows the closing bracket.
        report.problem("Start-up fails with \"" + std::string(vantry::errorText(failure.code)) + "\" (error " +
                       std::to_string(failure.code) + " at location " + std::to_string(location) + ")" +
                       (detail.empty() ? "" : ": " + detail) + (detail.ends_with('.') ? "" : "."));
    } catch (const vantry::ProcessEnd&) {
        report.problem("Start-up stops: " + consoleWords(door.os.console));
    }
    return false;
}

// DOOR32.SYS's comm type 0 with a descriptor: the line is that descriptor
// when the BBS leaves it open for the door, and local when not. This check
// was not started by the BBS, so it says both.
void reportInheritedDescriptor(vantry::Door& door, Report& report) {
    const vantry::Session& s = door.session;
    if (s.dropFileKind != vantry::DropFileKind::door32Sys) return;
    const std::optional<dropfiles::Door32Handover> handover =
        dropfiles::door32Handover(door.os.files, door.os.files.resolve(s.dropFilePath));
    // The note is for one case only: comm type 0, a handle above 0, and a session that holds no
    // line handle of its own. With handle 7 and lineHandle 0 it is printed and names descriptor 7;
    // once lineHandle is above 0 the session has its line and there is nothing to explain.
    if (!handover || handover->commType != 0 || handover->handle <= 0 || s.lineHandle > 0) return;
    report.fact("Started so", "a session of the BBS that leaves descriptor " + std::to_string(handover->handle) +
                                  " open takes it as the caller's line (DOOR32.SYS comm type 0); without it the "
                                  "session is local, as here");
}

// Relies on start-up having finished, since the caller's name, the time left and the line facts
// all come from the session it filled.
void reportSession(vantry::Door& door, Report& report) {
    const vantry::Session& s = door.session;
    if (s.dropFileKind != vantry::DropFileKind::none) {
        report.fact("Drop file",
                    vantry::dropFileKindName(s.dropFileKind) + " " + shownResolved(door.os.files, s.dropFilePath));
    }
    report.fact("Caller", platform::quotedVisibleText(s.userName));
    const vantry::LineFacts line = vantry::examineLine(door.os.environment, s);
    report.fact("Line", line.description);
    reportInheritedDescriptor(door, report);
    if (s.localMode != 1) report.fact("Telnet", line.telnet ? "yes" : "no");
    if (!line.problem.empty()) report.problem(line.problem);
    report.fact("Time left", std::to_string(s.minutesRemaining) + " minutes");
    // The limit is below 2: a caller with 2 minutes passes, while 1, 0 or a negative number is a
    // problem.
    if (s.minutesRemaining < 2) {
        report.problem("The drop file leaves the caller " + std::to_string(s.minutesRemaining) +
                       " minutes: the door would end at once with \"Sorry, but your time has expired!\".");
    }
}

// Fills in the settings that the account and outbound steps need; false ends the chain. A local
// session takes a fixed network id and reads nothing from a configuration file.
bool readDoorItems(vantry::Door& door, DoorSettings& settings, bool local, Report& report) {
    if (local) {
        settings.networkId = "714";
        return true;
    }
    // The order of the reads is the order of the lines: the network id first, then the outbound
    // folder, taken from the reader that start-up left in the door. No reader at all is reported
    // in the same way as a file that ends early.
    if (!door.configFile || !door.configFile->readItem(settings.networkId) ||
        !door.configFile->readItem(settings.outboundDir)) {
        report.problem("The configuration file ends before the network id and the outbound folder (the items after "
                       "its first four lines).");
        return false;
    }
    report.fact("Network id", settings.networkId);
    report.fact("Outbound", settings.outboundDir.empty() ? "this folder" : shownResolved(door.os.files, settings.outboundDir));
    return true;
}

// A binding that is no number binds the account to nobody; one to the
// caller's name is of no use while the drop file's own number is none.
void reportBindings(vantry::Door& door, Report& report) {
    const std::string caller = vantry::trimmed(vantry::upperCased(door.session.userName));
    bool callerBound = false;
    for (const AccountRecord& account : readAccountFile(door.os.files)) {
        if (account.boundTo.empty()) continue;
        // Both names are trimmed and upper-cased, so "jane doe" in the account file matches a
        // caller "JANE DOE". The flag stays set once one bound account matches, whatever accounts
        // follow.
        callerBound = callerBound || vantry::trimmed(vantry::upperCased(account.name)) == caller;
        // Checked for every bound account, not just the caller's, so a bad binding of somebody
        // else also makes the check return 1.
        if (!recordNumberText(account.boundTo)) {
            report.problem("The account \"" + account.name + "\" in tolvex.dat is bound to the user record \"" +
                           account.boundTo + "\", which is no number: no caller can use it.");
        }
    }
    // Reported once, after the loop, however many bound accounts carry the caller's name. An empty
    // text and a text that is no number get different wording, because the sysop has to look for
    // different things.
    if (callerBound && !callerRecordNumber(door.session)) {
        const std::string& written = door.session.userRecordText;
        report.problem((written.empty() ? std::string("The drop file gives no user record number")
                                        : "The drop file gives the caller's user record number as \"" + written +
                                              "\", which is no number") +
                       ": no account bound to a record can be the caller's.");
    }
}

bool findAccount(vantry::Door& door, DoorSettings& settings, Report& report) {
    std::unique_ptr<platform::TextReader> accounts;
    try {
        // Opened before reportBindings so that an unreadable file ends the step here with its
        // reason. reportBindings reads the file for itself, which leaves this reader at the start
        // for findAccountRecord.
        accounts = std::make_unique<platform::TextReader>(door.os.files, "tolvex.dat");
    } catch (const platform::Failure& failure) {
        report.problem("The account file tolvex.dat cannot be read" +
                       (failure.reason.empty() ? std::string() : ": " + failure.reason) + ".");
        return false;
    }
    reportBindings(door, report);
    // The search also fills in the account name and the node text, which the messages below quote;
    // in the incomplete case the name is there but no node number followed it.
    switch (findAccountRecord(*accounts, door.session, settings.accountName, settings.accountNodeText)) {
        case AccountMatch::found:
            settings.accountFound = true;
            break;
        case AccountMatch::incomplete:
            report.problem("tolvex.dat ends with the name \"" + settings.accountName + "\" without its node number.");
            return false;
        case AccountMatch::none:
            report.problem("No account in tolvex.dat has the caller's name \"" + door.session.userName +
                           "\" (and, where a record is bound to a user record number, its number " +
                           callerRecordNumber(door.session).value_or("none") +
                           "): the caller would be told \"No Account on file Please talk to sysop\".");
            return false;
    }
    // Must succeed before door.session.nodeNumber is used, both in the fact below and in
    // reportOutbound, which looks for waiting files by that number. A node text of 40000 is out of
    // range and stops here.
    if (!loadNodeNumber(door, settings)) {
        report.problem("The account \"" + settings.accountName + "\" has the node number \"" +
                       settings.accountNodeText + "\", which is no number from -32768 to 32767.");
        return false;
    }
    report.fact("Account", platform::quotedVisibleText(settings.accountName) + ", node " +
                               std::to_string(door.session.nodeNumber) + " (" + nodeHex(door.session.nodeNumber) + ")");
    return true;
}

// To be called after readDoorItems and findAccount have both succeeded, as it uses the outbound
// folder and the node number they settle. An empty folder setting means the working folder.
void reportOutbound(const vantry::Door& door, const DoorSettings& settings, Report& report) {
    platform::FileSystem& files = door.os.files;
    const std::string folder = settings.outboundDir.empty() ? "." : files.resolve(settings.outboundDir);
    if (!files.facts(folder).isFolder()) {
        report.problem("The outbound folder " + shownResolved(door.os.files, settings.outboundDir) + " does not exist.");
        // Without the folder there is nothing to count, so the waiting files, the unclaimed files
        // and the node list are all left out of the report.
        return;
    }
    const std::vector<std::string> waiting = waitingFiles(files, settings, door.session.nodeNumber);
    int64_t bytes = 0;
    for (const std::string& file : waiting) bytes += int64_t(files.facts(file).size);
    report.fact("Waiting", vantry::countOf(int64_t(waiting.size()), "file") + ", " + std::to_string(bytes) +
                               " bytes (" + outboundPattern(settings, door.session.nodeNumber) + ")");
    for (const std::string& file : waiting) {
        // Drops the folder from the name: "OUT/a.pkt" becomes "a.pkt". Without a slash rfind gives
        // npos, and npos + 1 wraps to 0, so the whole name is kept.
        report.fact("Waiting file", loggedName(file.substr(file.rfind('/') + 1)) + ", " +
                                  std::to_string(files.facts(file).size) + " bytes");
    }
    // Files that no session of any account sends: a tosser's mail for a
    // node without an account, a stray file.
    for (const UnclaimedFile& file : takeOutboundCensus(files, settings, readAccountFile(files)).unclaimed) {
        // A fact and not a problem: an unclaimed file does not keep this caller's session from
        // running, so it leaves the return value alone.
        report.fact("Unclaimed", whyUnclaimed(file));
    }
    // Only a regular file counts as there; a folder of that name is shown as missing and reported
    // as a problem.
    const bool listThere = files.facts(files.resolve(nodeListPath(settings))).isRegular();
    report.fact("Node list", shownResolved(door.os.files, nodeListPath(settings)) + (listThere ? "" : ", missing"));
    if (!listThere) report.problem("The node list " + shownResolved(door.os.files, nodeListPath(settings)) + " does not exist.");
}

// What stands at `path` when it is no folder: "a file", "a FIFO or device".
std::string kindOfNonFolder(const platform::FileFacts& facts) {
    // Callers must already know that something exists and that it is not a folder, since whatever
    // is not a regular file gets the second wording.
    return facts.isRegular() ? "a file" : "a FIFO, socket or device";
}

// `files` are the door's, seen as the driver sees them, for its store in IN.
void reportFolders(vantry::Door& door, platform::DriverFileSystem& files, Report& report) {
    const std::string in = files.resolve("IN");
    const platform::FileFacts inFacts = files.facts(in);
    // Four cases: a folder, which must be writable; something else of that name, which is a
    // problem; nothing there but a working folder that can be written to, which is only a fact
    // because a session makes IN itself; and nothing there with no way to make it, a problem
    // again.
    if (inFacts.isFolder()) {
        const bool writable = files.mayWriteInto(in);
        report.fact("IN", files.absolute(in) + (writable ? "" : ", not writable"));
        if (!writable) report.problem("IN exists but cannot be written to: " + platform::systemReason(EACCES) + ".");
    } else if (inFacts.exists()) {
        report.fact("IN", files.absolute(in) + ", " + kindOfNonFolder(inFacts));
        report.problem("IN is " + kindOfNonFolder(inFacts) + ", not a folder: a session would stop with \"Cannot "
                       "make the IN directory Please talk to sysop\".");
    } else if (files.mayWriteInto(".")) {
        report.fact("IN", "missing; a session makes it in " + files.workingFolder());
    } else {
        report.problem("IN does not exist and cannot be made in " + files.workingFolder() + ": " +
                       platform::systemReason(errno) + ".");
    }
    const StoreReport store = receiveStoreReport(files, door.os.environment, in);
    for (const auto& [what, value] : store.facts) report.fact(what, value);
    for (const std::string& problem : store.problems) report.problem(problem);
    // No state of the log is a problem, so it never changes the return value. No path means
    // logging is off, a path held by something other than a regular file is explained, and a path
    // with nothing there yet is shown like a usable one.
    const std::optional<std::string> log = sessionLogPath(door.os.files, door.os.environment);
    if (!log) {
        report.fact("Session log", "off (TOLVEX_LOG=none)");
    } else if (const platform::FileFacts logFacts = files.facts(*log); logFacts.exists() && !logFacts.isRegular()) {
        report.fact("Session log", files.absolute(*log) + ", " +
                                       (logFacts.isFolder() ? "a folder" : kindOfNonFolder(logFacts)) +
                                       ": no regular file, so a session goes on without it");
    } else {
        report.fact("Session log", files.absolute(*log));
    }
    const std::string driver = driverProgram(door.os.environment);
    // Unlike the log, a driver that cannot be run is a problem, so the check then returns 1 even
    // if all else is in order.
    const bool runnable = files.mayRun(driver);
    report.fact("Driver", driver + (runnable ? "" : ", not found"));
    if (!runnable) report.problem("The protocol driver " + driver + " cannot be run.");
}

}  // namespace

int checkSetUp(platform::DriverFileSystem& files, platform::Environment& environment,
               const std::string& commandLine, std::ostream& out) {
    // Declared before the door, which is built on its services, so that it is destroyed after the
    // door.
    ReportPlatform platform(files, environment);
    vantry::Door door(platform.services);
    door.commandLine = commandLine;
    Report report(out);
    report.fact("Node folder", door.os.files.workingFolder());
    // With LOCAL on the command line no word is shown as the configuration file; otherwise the
    // first word is taken as its path.
    const bool local = vantry::hasCommandWord(commandLine, "LOCAL");
    if (!local) {
        const std::vector<std::string> words = vantry::commandWords(commandLine);
        if (!words.empty()) report.fact("Configuration", shownResolved(door.os.files, words.front()));
    }
    if (startLikeASession(door, report)) {
        reportSession(door, report);
        DoorSettings settings;
        // The && keeps the order: the account is looked up only once the network id and folder are
        // known, and the outbound report needs both steps.
        if (readDoorItems(door, settings, local, report) && findAccount(door, settings, report)) {
            reportOutbound(door, settings, report);
        }
    }
    // Outside the if on purpose: IN, the store, the log and the driver do not depend on the
    // caller, so a sysop sees their state even when start-up fails.
    reportFolders(door, files, report);
    return report.finish();
}

}  // namespace tolvex
