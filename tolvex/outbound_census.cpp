/*
 * Splits the outbound folder between the accounts and what is left over. A pass over the accounts
 * gathers each one's waiting files and notes their paths as claimed; a pass over the folder then
 * lists the regular files that nobody claimed. Claims are looked up as text, so both passes must
 * spell a path the same way.
 */
#include "tolvex/outbound_census.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <set>

#include "tolvex/log_names.h"

namespace tolvex {

namespace {

std::string lowerCased(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The node a name of the network's form is for: NETWORK "b01" HEX, then
// nothing or a dot and an extension, HEX as a session spells it.
std::optional<int16_t> nodeOfName(const std::string& name, const std::string& networkId) {
    const std::string lower = lowerCased(name);
    const std::string lead = lowerCased(networkId) + "b01";
    if (!lower.starts_with(lead)) return std::nullopt;
    // With network id 714, "714b0163.PKT" has the lead "714b01" and the hex "63", node 99. Without
    // a dot, find gives npos and the length still reaches past the end, so the whole rest is
    // taken.
    const std::string hex = lower.substr(lead.size(), lower.find('.', lead.size()) - lead.size());
    // These checks keep std::stoul from throwing and the value within 16 bits; "ffff" then becomes
    // node -1.
    if (hex.empty() || hex.size() > 4 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return std::nullopt;
    }
    const auto node = int16_t(uint16_t(std::stoul(hex, nullptr, 16)));
    // Refuses the right value in another spelling, such as one with different leading zeros.
    if (lowerCased(nodeHex(node)) != hex) return std::nullopt;
    return node;
}

}  // namespace

OutboundCensus takeOutboundCensus(platform::FileSystem& files, const DoorSettings& settings,
                                  const std::vector<AccountRecord>& accounts) {
    OutboundCensus census;
    std::set<std::string> claimed;
    for (const AccountRecord& account : accounts) {
        const std::optional<int16_t> node = accountNode(account.nodeText);
        // An account without a valid node claims nothing, so files meant for it can turn up as
        // unclaimed.
        if (!node) {
            census.invalidNodes.push_back(account);
            continue;
        }
        AccountQueue queue{account, *node, {}};
        for (const std::string& path : waitingFiles(files, settings, *node)) {
            queue.files.push_back({path, path.substr(path.rfind('/') + 1), files.facts(path)});
            claimed.insert(path);
        }
        census.queues.push_back(std::move(queue));
    }
    std::string folder = files.resolve(outboundFolder(settings));
    if (folder.empty()) folder = "./";
    const platform::FileFacts nodeList = files.facts(files.resolve(nodeListPath(settings)));
    const bool nodesOwnFolder = platform::sameFile(files.facts(folder), files.facts("."));
    std::vector<platform::FolderEntry> entries = files.list(folder);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::FolderEntry& entry : entries) {
        // Nothing is put between the two, so `folder` must already end in a slash.
        const std::string path = folder + entry.name;
        if (entry.kind != platform::FileFacts::Kind::regular || claimed.count(path) != 0) continue;
        if (nodesOwnFolder && !lowerCased(entry.name).starts_with(lowerCased(settings.networkId))) continue;
        const platform::FileFacts facts = files.facts(path);
        // The node list is known by being the same file, not by its name.
        if (platform::sameFile(facts, nodeList)) continue;
        census.unclaimed.push_back({{path, entry.name, facts}, nodeOfName(entry.name, settings.networkId)});
    }
    return census;
}

std::string whyUnclaimed(const UnclaimedFile& file) {
    return loggedName(file.file.name) + (file.node ? ": no account has node " + std::to_string(*file.node)
                                                   : ": no account's name pattern takes it");
}

std::string ageText(int64_t minutes) {
    char text[32];
    // 17500 minutes are 12 days, 291 % 24 = 3 hours and 40 minutes: "12d03h40m".
    std::snprintf(text, sizeof text, "%lldd%02lldh%02lldm", static_cast<long long>(minutes / 1440),
                  static_cast<long long>(minutes / 60 % 24), static_cast<long long>(minutes % 60));
    return text;
}

int64_t minutesSinceWritten(const platform::FileFacts& facts) {
    if (!facts.exists()) return 0;
    using namespace std::chrono;
    // A file dated in the future counts as just written.
    return std::max<int64_t>(0, duration_cast<minutes>(system_clock::now() - facts.modified).count());
}

}  // namespace tolvex
