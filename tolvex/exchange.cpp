#include "tolvex/exchange.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "tolvex/door_message.h"
#include "tolvex/matching_files.h"
#include "tolvex/protocol_driver.h"

namespace tolvex {

namespace fs = std::filesystem;

std::string nodeHex(int16_t nodeNumber) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", unsigned(uint16_t(nodeNumber)));
    const std::string hex = digits;
    return hex.size() == 1 ? "0" + hex : hex;
}

std::string receiveCommandLine(const DoorSettings& settings) { return "DSZ port " + settings.portText + " rz in"; }

std::string outboundPattern(const DoorSettings& settings, int16_t nodeNumber) {
    return settings.outboundDir + settings.networkId + "b01" + nodeHex(nodeNumber) + ".*";
}

std::string nodeListPath(const DoorSettings& settings) {
    return settings.outboundDir + "Tvnodes." + settings.networkId;
}

std::string sendCommandLine(const DoorSettings& settings, int16_t nodeNumber) {
    return "dsz port " + settings.portText + " sz " + outboundPattern(settings, nodeNumber) + " " +
           nodeListPath(settings);
}

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The door's own "del" of the node's outbound files: only those the driver
// confirms as sent; without a log, all of them only after a clean exit. The
// node list is never one of them. The files kept.
std::vector<std::string> deleteSentOutboundFiles(const std::string& pattern, const std::string& nodeList,
                                                 const DriverRun& run) {
    std::vector<std::string> kept;
    const std::string nodeListFile = platform::resolvePath(nodeList);
    for (const std::string& file : filesMatching(pattern)) {
        if (sameFile(file, nodeListFile)) continue;
        bool sent = false;
        if (run.log) {
            for (const TransferLogEntry& entry : *run.log) {
                if (countsAsSent(entry) && sameFile(entry.path, file)) sent = true;
            }
        } else {
            sent = run.exitStatus == 0;
        }
        std::error_code ec;
        if (!sent || !fs::remove(file, ec)) kept.push_back(file);
    }
    return kept;
}

}  // namespace

bool ensureInDirectory() {
    std::error_code ec;
    if (fs::is_directory(platform::resolvePath("IN"), ec)) return true;
    return fs::create_directory("in", ec) || fs::is_directory("in", ec);
}

std::optional<DriverRun> receiveBatch(vantry::Door& door, const DoorSettings& settings) {
    if (!ensureInDirectory()) {
        showDoorMessage(door, "Cannot make the IN directory, nothing can be received.");
        return std::nullopt;
    }
    showDoorMessage(door, "");
    showDoorMessage(door, "Send Now!!!!");
    return runDriver(door, receiveCommandLine(settings));
}

bool loadNodeNumber(vantry::Door& door, const DoorSettings& settings) {
    // A number beyond 16 bits is nobody's node: refused, not reported as a
    // failure of the session.
    try {
        if (!vantry::startsWithNumber(settings.accountNodeText)) return false;
        door.session.nodeNumber = vantry::numberToInt16(settings.accountNodeText);
    } catch (const platform::Failure&) {
        return false;
    }
    return true;
}

SendOutcome sendBatch(vantry::Door& door, const DoorSettings& settings) {
    const int16_t node = door.session.nodeNumber;
    SendOutcome outcome{runDriver(door, sendCommandLine(settings, node)), {}};
    outcome.kept = deleteSentOutboundFiles(outboundPattern(settings, node), nodeListPath(settings), outcome.run);
    return outcome;
}

}  // namespace tolvex
