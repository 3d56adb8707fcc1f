#include "tolvex/exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dropfiles/common.h"
#include "platform/paths.h"
#include "tolvex/door_message.h"
#include "tolvex/protocol_driver.h"
#include "vantry/text.h"
#include "vantry/trap.h"

namespace tolvex {

namespace fs = std::filesystem;

std::string nodeHex(int16_t nodeNumber) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", unsigned(uint16_t(nodeNumber)));
    const std::string hex = digits;
    return hex.size() == 1 ? "0" + hex : hex;
}

std::vector<std::string> receiveCommand(const DoorSettings& settings) {
    return {"DSZ", "port", vantry::trimmed(settings.portText), "rz", "in"};
}

std::string outboundFolder(const DoorSettings& settings) {
    const std::string& folder = settings.outboundDir;
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    return folder + "\\";
}

std::string outboundPattern(const DoorSettings& settings, int16_t nodeNumber) {
    return outboundFolder(settings) + settings.networkId + "b01" + nodeHex(nodeNumber) + ".*";
}

std::string nodeListPath(const DoorSettings& settings) {
    return outboundFolder(settings) + "Tvnodes." + settings.networkId;
}

namespace {

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string lowerCased(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> outboundFiles(const DoorSettings& settings, int16_t nodeNumber) {
    std::string folder = platform::resolvePath(outboundFolder(settings));
    if (folder.empty()) folder = "./";
    const std::string base = lowerCased(settings.networkId + "b01" + nodeHex(nodeNumber));
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string lower = lowerCased(name);
        // As on DOS, NAME.* also names NAME without an extension.
        const bool ours = lower == base || (lower.size() > base.size() && lower.compare(0, base.size(), base) == 0 &&
                                            lower[base.size()] == '.');
        if (ours && entry.is_regular_file(ec)) found.push_back(folder + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> sendCommand(const DoorSettings& settings, int16_t nodeNumber) {
    std::vector<std::string> words = {"dsz", "port", vantry::trimmed(settings.portText), "sz"};
    if (settings.networkId.find_first_of("*?") == std::string::npos) {
        words.push_back(outboundPattern(settings, nodeNumber));
        words.push_back(nodeListPath(settings));
        return words;
    }
    // A * or ? of the network id is part of the names, and no pattern could
    // tell a driver so: the door names the files itself, and the node list
    // only when it is there, as a driver takes a name that is a file as that
    // file.
    for (const std::string& file : outboundFiles(settings, nodeNumber)) words.push_back(file);
    const std::string nodeList = platform::resolvePath(nodeListPath(settings));
    if (isRegularFile(nodeList)) words.push_back(nodeList);
    return words;
}

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The door's own "del" of the node's outbound files: only those the driver
// confirms as sent; without a log, all of them only after a clean exit. The
// node list is never one of them. What stays behind goes into `result`.
void deleteSentOutboundFiles(const std::vector<std::string>& outbound, const std::string& nodeList,
                             SendResult& result) {
    const DriverRun& run = result.run;
    const std::string nodeListFile = platform::resolvePath(nodeList);
    for (const std::string& file : outbound) {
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
        if (!sent) {
            result.kept.push_back(file);
        } else if (!fs::remove(file, ec) && ec) {
            result.sentButKept.push_back(file);
        }
    }
}

}  // namespace

bool ensureInDirectory() {
    std::error_code ec;
    if (fs::is_directory(platform::resolvePath("IN"), ec)) return true;
    return fs::create_directory("IN", ec) || fs::is_directory("IN", ec);
}

std::optional<DriverRun> receiveBatch(vantry::Door& door, const DoorSettings& settings) {
    if (!ensureInDirectory()) {
        showDoorMessage(door, "Cannot make the IN directory, nothing can be received.");
        return std::nullopt;
    }
    showDoorMessage(door, "");
    showDoorMessage(door, "Send Now!!!!");
    return runDriver(door, receiveCommand(settings));
}

bool loadNodeNumber(vantry::Door& door, const DoorSettings& settings) {
    // A number beyond 16 bits is nobody's node: refused, not reported as a
    // failure of the session.
    bool number = false;
    const bool read = vantry::attempt(door, [&] {
        number = vantry::startsWithNumber(settings.accountNodeText);
        if (number) door.session.nodeNumber = vantry::numberToInt16(settings.accountNodeText);
    });
    return read && number;
}

SendResult sendBatch(vantry::Door& door, const DoorSettings& settings) {
    const int16_t node = door.session.nodeNumber;
    SendResult result;
    result.run = runDriver(door, sendCommand(settings, node));
    deleteSentOutboundFiles(outboundFiles(settings, node), nodeListPath(settings), result);
    // The sysop's to mend; the caller is not told the BBS's paths.
    for (const std::string& file : result.sentButKept) {
        door.os.console.print("Sent, but cannot be deleted: " + vantry::withVisibleControls(file) + "\r\n");
    }
    return result;
}

}  // namespace tolvex
