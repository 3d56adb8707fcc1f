#include "tolvex/queue_report.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "tolvex/account_lookup.h"
#include "tolvex/exchange.h"
#include "tolvex/matching_files.h"
#include "tolvex/session_log.h"
#include "vantry/command_line.h"
#include "vantry/startup.h"
#include "vantry/text.h"

namespace tolvex {

namespace fs = std::filesystem;

namespace {

// The door's two items, read as a session reads them: after the four
// lines every configuration has, and after GTUSER.BBS's port and node.
bool readDoorItems(const std::string& configPath, DoorSettings& settings) {
    platform::TextReader config(configPath);
    std::string line;
    std::string dropFile;
    for (int i = 0; i < 4; ++i) {
        if (!config.readLine(line)) return false;
        if (i == 0) dropFile = vantry::configuredDropFilePath(line);
    }
    if (dropFile.ends_with("GTUSER.BBS")) {
        for (int i = 0; i < 2 && config.readLine(line); ++i) {
        }
    }
    return config.readItem(settings.networkId) && config.readItem(settings.outboundDir);
}

std::vector<AccountRecord> readAccounts() {
    platform::TextReader file("tolvex.dat");
    AccountRecords records(file);
    std::vector<AccountRecord> accounts;
    for (AccountRecord a; records.next(a) == AccountRecords::Next::record;) accounts.push_back(a);
    return accounts;
}

// Minutes since the file was last written.
int64_t ageInMinutes(const std::string& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return 0;
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::minutes>(fs::file_time_type::clock::now() -
                                                                                  written)
                                    .count());
}

// The time of each node's last collection: the last file the log shows
// as sent to it, stamp as the log wrote it with its blanks made dashes.
std::map<std::string, std::string> lastCollections() {
    std::map<std::string, std::string> last;
    const std::optional<std::string> path = sessionLogPath();
    if (!path) return last;
    std::ifstream log(*path, std::ios::binary);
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

// The node an account's number names, as the session reads it; nothing
// for a text that holds no number that fits 16 bits.
std::optional<int16_t> nodeOf(const std::string& nodeText) {
    try {
        if (vantry::startsWithNumber(nodeText)) return vantry::numberToInt16(nodeText);
    } catch (const platform::Failure&) {
    }
    return std::nullopt;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

int listQueue(const std::string& commandLine, std::ostream& out) {
    const std::vector<std::string> words = vantry::commandWords(commandLine);
    DoorSettings settings;
    std::vector<AccountRecord> accounts;
    try {
        if (words.empty() || !readDoorItems(words.front(), settings)) {
            out << "The configuration file ends before the network id and the outbound folder.\n";
            return 1;
        }
        accounts = readAccounts();
    } catch (const platform::Failure& failure) {
        out << "Cannot read " << failure.subject << (failure.reason.empty() ? "" : ": " + failure.reason) << ".\n";
        return 1;
    }
    const std::string nodeList = platform::resolvePath(nodeListPath(settings));
    const std::map<std::string, std::string> collected = lastCollections();
    std::set<std::string> claimed;

    out << "# node NUMBER hex HEX files COUNT bytes BYTES oldest MINUTES collected WHEN account NAME\n";
    for (const AccountRecord& account : accounts) {
        const std::optional<int16_t> number = nodeOf(account.nodeText);
        if (!number) {
            out << "invalid node \"" << account.nodeText << "\" account \"" << account.name << "\"\n";
            continue;
        }
        const int16_t node = *number;
        int files = 0;
        int64_t bytes = 0;
        int64_t oldest = -1;
        for (const std::string& file : outboundFiles(settings, node)) {
            if (sameFile(file, nodeList)) continue;
            claimed.insert(file);
            std::error_code ec;
            ++files;
            bytes += int64_t(fs::file_size(file, ec));
            oldest = std::max(oldest, ageInMinutes(file));
        }
        const auto last = collected.find(vantry::trimmed(account.nodeText));
        out << "node " << node << " hex " << nodeHex(node) << " files " << files << " bytes " << bytes << " oldest "
            << (oldest < 0 ? std::string("-") : std::to_string(oldest)) << " collected "
            << (last == collected.end() ? std::string("never") : last->second) << " account \"" << account.name
            << "\"\n";
    }
    for (const std::string& file : filesMatching(outboundFolder(settings) + settings.networkId + "b01*.*")) {
        if (claimed.count(file) != 0 || sameFile(file, nodeList)) continue;
        std::error_code ec;
        out << "unclaimed " << fs::path(file).filename().string() << " bytes " << int64_t(fs::file_size(file, ec))
            << " oldest " << ageInMinutes(file) << " path " << file << "\n";
    }
    std::error_code ec;
    out << "nodelist " << (fs::is_regular_file(nodeList, ec) ? "present " : "missing ") << nodeList << "\n";
    return 0;
}

}  // namespace tolvex
