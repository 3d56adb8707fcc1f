/*
 * Adds up what the session log says each node and each day moved, and prints the totals as lines.
 * reportTraffic checks the set-up and the options before it reads the log, then hands the lines to
 * TrafficCount::take, and listNodes and listDays print the result. The lines must come in log
 * order, because a session is followed by its process id: one line opens it, later ones flag or
 * close it. Files and dupes go by the node in their own line.
 */
#include "tolvex/traffic_report.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "platform/visible_controls.h"
#include "tolvex/configured_items.h"
#include "tolvex/exchange.h"
#include "tolvex/session_log.h"
#include "vantry/command_line.h"
#include "session/text.h"

namespace tolvex {

namespace {

constexpr int barWidth = 30;

struct Options {
    std::optional<int64_t> since;  // timeKey of the period's start
    bool days = false;
};

// "7D", "12H" (the tools get the command line upper-cased) or a date.
std::optional<int64_t> periodStart(const std::string& word, const LogTime& now) {
    LogTime day;
    if (word.size() == 10 && std::sscanf(word.c_str(), "%4d-%2d-%2d", &day.year, &day.month, &day.day) == 3 &&
        day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31) {
        return timeKey(day);
    }
    // At most five digits and a unit get through, so stoll below can neither throw nor overflow,
    // and 99999 days in seconds fit 64 bits easily.
    if (word.size() < 2 || word.size() > 6 || !std::all_of(word.begin(), word.end() - 1, ::isdigit)) {
        return std::nullopt;
    }
    const int64_t count = std::stoll(word.substr(0, word.size() - 1));
    const char unit = char(std::toupper(static_cast<unsigned char>(word.back())));
    // Counted back from the present second: "1D" on 2 January at 13:00 gives 1 January at 13:00,
    // not midnight.
    if (unit == 'D') return timeKey(now) - count * 86400;
    if (unit == 'H') return timeKey(now) - count * 3600;
    return std::nullopt;
}

std::optional<Options> readOptions(const std::vector<std::string>& words, const LogTime& now, std::ostream& out) {
    Options options;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string word = vantry::upperCased(words[i]);
        if (word == "--DAYS") {
            options.days = true;
        } else if (word == "--SINCE" && i + 1 < words.size() && (options.since = periodStart(words[i + 1], now))) {
            // The condition has read the value already. A --SINCE with a bad value or none goes to
            // the refusal, which names the option; of two good ones the later holds.
            ++i;
        } else {
            out << "Unknown option " << platform::quotedVisibleText(words[i])
                << ": use --since 7d (days), --since 12h (hours), --since YYYY-MM-DD, --days.\n";
            return std::nullopt;
        }
    }
    return options;
}

struct Tally {
    int64_t files = 0;
    int64_t bytes = 0;
};

struct NodeTraffic {
    int sessions = 0;
    int failed = 0;
    Tally rcvd;
    Tally sent;
    int dupes = 0;
    int64_t timedBytes = 0;  // of the files with a rate
    double seconds = 0;      // that those took
    // Set by session lines before the period too, so it can be earlier than the period's start.
    std::optional<LogTime> last;
    std::string caller;  // as the last session's first line names it
};

struct DayTraffic {
    int64_t rcvd = 0;
    int64_t sent = 0;
};

// The session a process runs, as far as the log has told.
struct OpenSession {
    std::string node;
    bool counted = false;  // in the period
    bool failed = false;
};

// A session adds to failed once at most, when it closes, and only if its start was counted; so a
// node's failed never exceeds its sessions.
class TrafficCount {
public:
    explicit TrafficCount(std::optional<int64_t> since) : since_(since) {}

    void take(const LogLine& line) {
        const bool inPeriod = !since_ || timeKey(line.when) >= *since_;
        if (line.event.starts_with("session: ")) {
            // The same process starting again never logged the end of the last.
            markFailed(line.pid);
            // Closing comes after the flag, since closing is what books the failure. After a
            // proper "done" line nothing is open and both calls do nothing.
            closeSession(line.pid);
            if (const auto node = sessionNode(line.event)) startSession(line, *node, inPeriod);
        }
        if (line.level == '!') markFailed(line.pid);
        if (line.event.starts_with("done (")) closeSession(line.pid);
        // Earlier lines have by now opened or closed their sessions and set last and caller; files
        // and dupes count by the time of their own line.
        if (!inPeriod) return;
        for (const char* kind : {"rcvd failed", "sent failed"}) {
            if (pathEvent(line.event, kind)) markFailed(line.pid);
        }
        if (const auto node = nodeOfFileLine(line.event, "dupe"); node && !node->empty()) ++nodes_[*node].dupes;
        for (const bool received : {true, false}) {
            const auto file = fileEvent(line.event, received ? "rcvd" : "sent");
            if (!file || line.level != '+' || file->node.empty()) continue;
            NodeTraffic& node = nodes_[file->node];
            Tally& way = received ? node.rcvd : node.sent;
            ++way.files;
            way.bytes += file->bytes;
            // A file at 0 CPS counts in files and bytes but stays out of the rate, which also
            // avoids dividing by zero. 1000 bytes at 100 CPS add 10 seconds.
            if (file->charactersPerSecond > 0) {
                node.timedBytes += file->bytes;
                node.seconds += double(file->bytes) / double(file->charactersPerSecond);
            }
            // The day of the file's own line: a file after midnight belongs to the new day, though
            // its session began the evening before.
            DayTraffic& day = days_[dayText(line.when)];
            (received ? day.rcvd : day.sent) += file->bytes;
        }
    }

    const std::map<std::string, NodeTraffic>& nodes() const { return nodes_; }
    const std::map<std::string, DayTraffic>& days() const { return days_; }

private:
    void startSession(const LogLine& line, const std::string& node, bool inPeriod) {
        NodeTraffic& traffic = nodes_[node];
        traffic.last = line.when;
        traffic.caller = sessionCaller(line.event).value_or("");
        if (inPeriod) ++traffic.sessions;
        open_[line.pid] = {node, inPeriod, false};
    }
    void markFailed(long pid) {
        if (const auto open = open_.find(pid); open != open_.end()) open->second.failed = true;
    }
    // The one place that raises failed. A session still open when the log runs out never gets
    // here.
    void closeSession(long pid) {
        const auto open = open_.find(pid);
        if (open == open_.end()) return;
        if (open->second.counted && open->second.failed) ++nodes_[open->second.node].failed;
        open_.erase(open);
    }

    std::optional<int64_t> since_;
    std::map<std::string, NodeTraffic> nodes_;
    std::map<std::string, DayTraffic> days_;
    std::map<long, OpenSession> open_;
};

// Nodes in the order of their numbers; a text that is none after them.
bool nodeOrder(const std::string& a, const std::string& b) {
    // The map's text order would put "10" before "3"; as numbers, 3 comes first.
    const std::optional<int16_t> x = accountNode(a), y = accountNode(b);
    if (x && y) return *x < *y;
    if (x || y) return bool(x);
    return a < b;
}

std::string accountName(const std::vector<AccountRecord>& accounts, const std::string& node,
                        const NodeTraffic& traffic) {
    // Compared as text, first match wins. The log's name for the caller serves only a node without
    // an account.
    for (const AccountRecord& account : accounts) {
        if (vantry::trimmed(account.nodeText) == node) return account.name;
    }
    return traffic.caller;
}

void listNodes(const TrafficCount& count, const std::vector<AccountRecord>& accounts, std::ostream& out) {
    std::vector<std::string> order;
    for (const auto& [node, traffic] : count.nodes()) {
        // Session lines before the period leave an entry with every count at 0; such a node gets
        // no line.
        if (traffic.sessions > 0 || traffic.rcvd.files + traffic.sent.files + traffic.dupes > 0) order.push_back(node);
    }
    std::sort(order.begin(), order.end(), nodeOrder);
    out << "# node N sessions S failed F rcvd FILES files BYTES bytes sent FILES files BYTES bytes dupes D cps C "
           "last YYYY-MM-DD HH:MM account NAME\n";
    for (const std::string& node : order) {
        const NodeTraffic& t = count.nodes().at(node);
        // All timed bytes over all their seconds, not a mean of the rates, rounded to the nearest:
        // 6500 bytes in 40 seconds are 162.5 and print as 163.
        const int64_t cps = t.seconds > 0 ? int64_t(double(t.timedBytes) / t.seconds + 0.5) : 0;
        out << "node " << platform::visibleText(node) << " sessions " << t.sessions << " failed " << t.failed
            << " rcvd " << t.rcvd.files << " files " << t.rcvd.bytes << " bytes sent " << t.sent.files << " files "
            << t.sent.bytes << " bytes dupes " << t.dupes << " cps " << cps << " last "
            << (t.last ? minuteText(*t.last) : std::string("never")) << " account "
            << platform::quotedVisibleText(accountName(accounts, node, t)) << "\n";
    }
}

std::string bar(int64_t bytes, int64_t most) {
    // Rounded down, but at least one mark for any bytes: against 4000, 700 bytes give 5 and 50
    // give 1 instead of 0. bytes must not exceed most, or the padding below would get a negative
    // length.
    const int64_t width = most <= 0 || bytes <= 0 ? 0 : std::max<int64_t>(1, bytes * barWidth / most);
    return std::string(size_t(width), '#') + std::string(size_t(barWidth - width), ' ');
}

void listDays(const TrafficCount& count, std::ostream& out) {
    // One scale for both ways and all days, so that bars can be compared across the table and none
    // outgrows barWidth.
    int64_t most = 0;
    for (const auto& [day, traffic] : count.days()) most = std::max({most, traffic.rcvd, traffic.sent});
    out << "# day YYYY-MM-DD rcvd BYTES BAR sent BYTES BAR (a bar of " << barWidth << " is " << most
        << " bytes)\n";
    for (const auto& [day, traffic] : count.days()) {
        char line[256];
        std::snprintf(line, sizeof line, "day %s rcvd %12lld %s sent %12lld %s", day.c_str(),
                      static_cast<long long>(traffic.rcvd), bar(traffic.rcvd, most).c_str(),
                      static_cast<long long>(traffic.sent), bar(traffic.sent, most).c_str());
        // The last bar's padding is dropped; the first bar keeps its own, so that the sent column
        // lines up.
        std::string text = line;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    }
}

}  // namespace

int reportTraffic(platform::FileSystem& files, const platform::Environment& environment,
                  const std::string& commandLine, const LogTime& now, std::ostream& out) {
    const std::optional<ToolSetUp> setUp = readToolSetUp(files, environment, commandLine, out);
    if (!setUp) return 1;
    const std::optional<Options> options = readOptions(vantry::commandWords(commandLine), now, out);
    if (!options) return 1;
    const std::optional<std::string> path = sessionLogPath(files, environment);
    // Ends with 1, unlike a log without calls, which gives the bare heading and 0.
    if (!path) {
        out << "The session log is off (TOLVEX_LOG=none): there is nothing to count.\n";
        return 1;
    }
    TrafficCount count(options->since);
    for (const LogLine& line : readLog(files, *path, now)) count.take(line);
    listNodes(count, setUp->accounts, out);
    if (options->days) listDays(count, out);
    return 0;
}

}  // namespace tolvex
