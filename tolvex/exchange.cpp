#include "tolvex/exchange.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dropfiles/common.h"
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

// The characters of the leading number of a text (blanks skipped, sign,
// digits, decimal point, exponent); empty when the text holds none.
std::string leadingNumber(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return "";
    const size_t start = i;
    auto digitsFrom = [&](size_t& at) {
        const size_t first = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        return at > first;
    };
    if (text[i] == '+' || text[i] == '-') ++i;
    bool digits = digitsFrom(i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits = digitsFrom(i) || digits;
    }
    if (!digits) return "";
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (digitsFrom(exponent)) i = exponent;
    }
    return text.substr(start, i - start);
}

bool fitsSigned16(const std::string& number) {
    std::string forC = number;
    for (char& c : forC) {
        if (c == 'd' || c == 'D') c = 'E';
    }
    const double value = std::nearbyint(std::strtod(forC.c_str(), nullptr));
    return value >= -32768.0 && value <= 32767.0;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The door's own "del" of the node's outbound files: only those the driver
// confirms as sent; without a log, all of them only after a clean exit. The
// node list is never one of them.
void deleteSentOutboundFiles(const std::string& pattern, const std::string& nodeList, const DriverRun& run) {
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
        if (sent) fs::remove(file, ec);
    }
}

}  // namespace

bool ensureInDirectory() {
    std::error_code ec;
    if (fs::is_directory(platform::resolvePath("IN"), ec)) return true;
    return fs::create_directory("in", ec) || fs::is_directory("in", ec);
}

void receiveBatch(vantry::Door& door, const DoorSettings& settings) {
    if (!ensureInDirectory()) {
        showDoorMessage(door, "Cannot make the IN directory, nothing can be received.");
        return;
    }
    showDoorMessage(door, "");
    showDoorMessage(door, "Send Now!!!!");
    runDriver(door, receiveCommandLine(settings));
}

bool loadNodeNumber(vantry::Door& door, const DoorSettings& settings) {
    const std::string number = leadingNumber(settings.accountNodeText);
    if (number.empty() || !fitsSigned16(number)) return false;
    door.session.nodeNumber = vantry::numberToInt16(number);
    return true;
}

void sendBatch(vantry::Door& door, const DoorSettings& settings) {
    const int16_t node = door.session.nodeNumber;
    const DriverRun run = runDriver(door, sendCommandLine(settings, node));
    deleteSentOutboundFiles(outboundPattern(settings, node), nodeListPath(settings), run);
}

}  // namespace tolvex
