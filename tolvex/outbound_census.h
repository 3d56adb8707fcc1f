#pragma once
// What the outbound folder holds, file by file, against the accounts of
// "tolvex.dat": each account's waiting files, and every other file with why
// no account takes it. The set-up check and the queue report both count
// from it, so that they never disagree.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tolvex/account_lookup.h"
#include "tolvex/exchange.h"

namespace tolvex {

struct OutboundFile {
    std::string path;  // as a session finds it
    std::string name;  // its last part
    platform::FileFacts facts;
};

struct AccountQueue {
    AccountRecord account;
    int16_t node = 0;
    std::vector<OutboundFile> files;  // in name order
};

struct UnclaimedFile {
    OutboundFile file;
    // The node the name is for, when it is one of the network's names.
    std::optional<int16_t> node;
};

struct OutboundCensus {
    std::vector<AccountQueue> queues;           // in the order of tolvex.dat
    std::vector<AccountRecord> invalidNodes;    // accounts whose node is no number
    std::vector<UnclaimedFile> unclaimed;       // in name order
};

// A folder that is the node's own (where tolvex.dat lives) holds the node's
// files too: there only the names that start with the network id count as
// outbound files at all.
OutboundCensus takeOutboundCensus(platform::FileSystem& files, const DoorSettings& settings,
                                  const std::vector<AccountRecord>& accounts);

// "714b0163.PKT: no account has node 99", or "...: no account's name pattern
// takes it".
std::string whyUnclaimed(const UnclaimedFile& file);

// An age as days, hours and minutes: "0d00h05m", "12d03h40m".
std::string ageText(int64_t minutes);
// Whole minutes since the file was last written, never below 0.
int64_t minutesSinceWritten(const platform::FileFacts& facts);

}  // namespace tolvex
