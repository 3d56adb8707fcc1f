/*
 * Prints the queue of each account, then the accounts with invalid nodes, the unclaimed files, the
 * node list and what listPieces has to say of the IN folder. Which files wait comes from the
 * census, and the times of calls and collections from the session log, read once into maps.
 * listNode joins the two, by the node's text and by the file's path. The set-up is read first, as
 * everything after it needs the settings and accounts.
 */
#include "tolvex/queue_report.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/real_clock.h"
#include "platform/visible_controls.h"
#include "tolvex/account_lookup.h"
#include "tolvex/configured_items.h"
#include "tolvex/exchange.h"
#include "tolvex/log_names.h"
#include "tolvex/log_reader.h"
#include "tolvex/outbound_census.h"
#include "tolvex/receive_store_report.h"
#include "tolvex/session_log.h"
#include "session/text.h"

namespace tolvex {

namespace {

// A node whose oldest file has waited longer than this is not collecting.
constexpr int64_t lateAfterDays = 7;

std::string lowerCased(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What the session log tells of each node: its last call, its last
// collection (a file of its own sent, the node list aside), and the files
// sent that could not be deleted, with when.
struct LogHistory {
    // The keys are nodes as the log spells them, not numbers.
    std::map<std::string, LogTime> lastCall;
    std::map<std::string, LogTime> lastCollection;
    std::map<std::string, LogTime> notDeleted;  // by path, until a later line deletes it
};

LogHistory readHistory(platform::FileSystem& files, const platform::Environment& environment,
                       const DoorSettings& settings) {
    LogHistory history;
    const std::optional<std::string> path = sessionLogPath(files, environment);
    // Without a log the maps stay empty, and each node shows "never" for its call and collection.
    if (!path) return history;
    const std::string nodeList = lowerCased("Tvnodes." + settings.networkId);
    // Lines come in the log's order and each assignment replaces the one before, so the last line
    // written for a key wins.
    for (const LogLine& line : readLog(files, *path, platform::RealClock().now())) {
        if (const auto node = sessionNode(line.event)) history.lastCall[*node] = line.when;
        // Only lines of level '+' count as a collection; a "sent" line of another level leaves the
        // earlier time standing.
        if (const auto sent = fileEvent(line.event, "sent"); sent && line.level == '+') {
            const std::string name = sent->path.substr(sent->path.rfind('/') + 1);
            if (lowerCased(name) != nodeList) history.lastCollection[sent->node] = line.when;
        }
        if (const auto kept = pathEvent(line.event, "not deleted")) history.notDeleted[*kept] = line.when;
        if (const auto gone = pathEvent(line.event, "deleted")) history.notDeleted.erase(*gone);
    }
    return history;
}

std::string whenOf(const std::map<std::string, LogTime>& times, const std::string& key) {
    // find, not [], as the map is const and a node the log does not mention has no entry.
    const auto found = times.find(key);
    return found == times.end() ? std::string("never") : minuteText(found->second);
}

void listNode(const AccountQueue& queue, const LogHistory& history, std::ostream& out) {
    int64_t bytes = 0;
    // -1 stands for an empty queue. Ages are never below 0, so a file written this minute gives
    // "0d00h00m" while no file at all gives "-".
    int64_t oldest = -1;
    for (const OutboundFile& file : queue.files) {
        bytes += int64_t(file.facts.size);
        oldest = std::max(oldest, minutesSinceWritten(file.facts));
    }
    // Trimmed to match the log's spelling: an account's " 10 " has to find the key "10".
    const std::string node = vantry::trimmed(queue.account.nodeText);
    // Late means more than 7 * 1440 = 10080 minutes: a file of exactly 10080 is still "no", one of
    // 10081 is "yes", and the -1 of an empty queue is "no".
    out << "node " << queue.node << " hex " << nodeHex(queue.node) << " files " << queue.files.size() << " bytes "
        << bytes << " oldest " << (oldest < 0 ? std::string("-") : ageText(oldest)) << " called "
        << whenOf(history.lastCall, node) << " collected " << whenOf(history.lastCollection, node) << " late "
        << (oldest > lateAfterDays * 1440 ? "yes" : "no") << " account "
        << platform::quotedVisibleText(queue.account.name) << "\n";
    for (const OutboundFile& file : queue.files) {
        out << "file " << wordName(file.name) << " node " << queue.node << " bytes " << file.facts.size << " age "
            << ageText(minutesSinceWritten(file.facts));
        // Found only when the log and the census spell the path alike.
        if (const auto kept = history.notDeleted.find(file.path); kept != history.notDeleted.end()) {
            out << " not-deleted " << minuteText(kept->second);
        }
        out << "\n";
    }
}

}  // namespace

int listQueue(platform::DriverFileSystem& files, const platform::Environment& environment,
              const std::string& commandLine, std::ostream& out) {
    const std::optional<ToolSetUp> setUp = readToolSetUp(files, environment, commandLine, out);
    // The one failing exit: late nodes, invalid accounts and unclaimed files are reported but
    // still return 0.
    if (!setUp) return 1;
    const DoorSettings& settings = setUp->settings;
    const OutboundCensus census = takeOutboundCensus(files, settings, setUp->accounts);
    const LogHistory history = readHistory(files, environment, settings);

    // These headings name the fields in the order listNode writes them, so a change to one needs
    // the same change to the other.
    out << "# node NUMBER hex HEX files COUNT bytes BYTES oldest AGE called WHEN collected WHEN late YES-NO account "
           "NAME\n"
           "# file NAME node NUMBER bytes BYTES age AGE [not-deleted WHEN]\n";
    for (const AccountQueue& queue : census.queues) listNode(queue, history, out);
    for (const AccountRecord& account : census.invalidNodes) {
        out << "invalid node " << platform::quotedVisibleText(account.nodeText) << " account "
            << platform::quotedVisibleText(account.name) << "\n";
    }
    // A number after "node" means the name has the network's form but no account took the file;
    // "-" means the name has another form.
    for (const UnclaimedFile& file : census.unclaimed) {
        out << "unclaimed " << wordName(file.file.name) << " bytes " << file.file.facts.size << " age "
            << ageText(minutesSinceWritten(file.file.facts)) << " node "
            << (file.node ? std::to_string(*file.node) : std::string("-")) << " path " << wordName(file.file.path)
            << "\n";
    }
    // The census leaves the node list out of the unclaimed files, so it gets a line of its own
    // here. Anything but a regular file at that path counts as missing.
    const std::string nodeList = files.resolve(nodeListPath(settings));
    out << "nodelist " << (files.facts(nodeList).isRegular() ? "present " : "missing ") << wordName(nodeList) << "\n";
    listPieces(files, files.resolve("IN"), out);
    return 0;
}

}  // namespace tolvex
