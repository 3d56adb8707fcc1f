#include "tolvex/queue_report.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "tolvex/account_lookup.h"
#include "tolvex/exchange.h"
#include "tolvex/matching_files.h"
#include "tolvex/session_log.h"
#include "vantry/command_line.h"
#include "vantry/startup.h"
#include "vantry/text.h"

namespace tolvex {

namespace {

// The door's two items, read as a session reads them: after the four
// lines every configuration has, and after GTUSER.BBS's port and node.
bool readDoorItems(platform::FileSystem& files, const platform::Environment& environment, const std::string& configPath,
                   DoorSettings& settings) {
    platform::TextReader config(files, configPath);
    std::string line;
    std::string dropFile;
    for (int i = 0; i < 4; ++i) {
        if (!config.readLine(line)) return false;
        if (i == 0) dropFile = vantry::configuredDropFilePath(environment, line);
    }
    if (dropFile.ends_with("GTUSER.BBS")) {
        for (int i = 0; i < 2 && config.readLine(line); ++i) {
        }
    }
    return config.readItem(settings.networkId) && config.readItem(settings.outboundDir);
}

// Minutes since the file was last written.
int64_t ageInMinutes(const platform::FileFacts& file) {
    if (!file.exists()) return 0;
    return std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now() - file.modified).count());
}

// The time of each node's last collection: the last file the log shows
// as sent to it, stamp as the log wrote it with its blanks made dashes.
std::map<std::string, std::string> lastCollections(platform::FileSystem& files,
                                                   const platform::Environment& environment) {
    std::map<std::string, std::string> last;
    const std::optional<std::string> path = sessionLogPath(files, environment);
    if (!path) return last;
    std::istringstream log(files.readWhole(*path).value_or(""));
    for (std::string line; std::getline(log, line);) {
        const size_t sent = line.find("] sent: ");
        const size_t node = line.rfind(", node ");
        if (line.size() < 17 || line[0] != '+' || sent == std::string::npos || node == std::string::npos ||
            node < sent) {
            continue;
        }
        const size_t end = line.find(')', node);
        std::string stamp = line.substr(2, 15);
        std::replace(stamp.begin(), stamp.end(), ' ', '-');
        last[line.substr(node + 7, end - node - 7)] = stamp;
    }
    return last;
}

}  // namespace

int listQueue(platform::FileSystem& files, const platform::Environment& environment, const std::string& commandLine,
              std::ostream& out) {
    const std::vector<std::string> words = vantry::commandWords(commandLine);
    DoorSettings settings;
    std::vector<AccountRecord> accounts;
    try {
        if (words.empty() || !readDoorItems(files, environment, words.front(), settings)) {
            out << "The configuration file ends before the network id and the outbound folder.\n";
            return 1;
        }
        accounts = readAccountFile(files);
    } catch (const platform::Failure& failure) {
        out << "Cannot read " << failure.subject << (failure.reason.empty() ? "" : ": " + failure.reason) << ".\n";
        return 1;
    }
    const std::string nodeList = files.resolve(nodeListPath(settings));
    const platform::FileFacts nodeListFacts = files.facts(nodeList);
    const std::map<std::string, std::string> collected = lastCollections(files, environment);
    std::set<std::string> claimed;

    out << "# node NUMBER hex HEX files COUNT bytes BYTES oldest MINUTES collected WHEN account NAME\n";
    for (const AccountRecord& account : accounts) {
        const std::optional<int16_t> number = accountNode(account.nodeText);
        if (!number) {
            out << "invalid node \"" << account.nodeText << "\" account \"" << account.name << "\"\n";
            continue;
        }
        const int16_t node = *number;
        int count = 0;
        int64_t bytes = 0;
        int64_t oldest = -1;
        for (const std::string& file : outboundFiles(files, settings, node)) {
            const platform::FileFacts facts = files.facts(file);
            if (platform::sameFile(facts, nodeListFacts)) continue;
            claimed.insert(file);
            ++count;
            bytes += int64_t(facts.size);
            oldest = std::max(oldest, ageInMinutes(facts));
        }
        const auto last = collected.find(vantry::trimmed(account.nodeText));
        out << "node " << node << " hex " << nodeHex(node) << " files " << count << " bytes " << bytes << " oldest "
            << (oldest < 0 ? std::string("-") : std::to_string(oldest)) << " collected "
            << (last == collected.end() ? std::string("never") : last->second) << " account \"" << account.name
            << "\"\n";
    }
    for (const std::string& file : filesMatching(files, outboundFolder(settings) + settings.networkId + "b01*.*")) {
        const platform::FileFacts facts = files.facts(file);
        if (claimed.count(file) != 0 || platform::sameFile(facts, nodeListFacts)) continue;
        out << "unclaimed " << file.substr(file.rfind('/') + 1) << " bytes " << int64_t(facts.size) << " oldest "
            << ageInMinutes(facts) << " path " << file << "\n";
    }
    out << "nodelist " << (nodeListFacts.isRegular() ? "present " : "missing ") << nodeList << "\n";
    return 0;
}

}  // namespace tolvex
