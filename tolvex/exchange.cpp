#include "tolvex/exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "tolvex/door_message.h"
#include "tolvex/protocol_driver.h"
#include "session/text.h"
#include "session/trap.h"

namespace tolvex {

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

std::string lowerCased(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> outboundFiles(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber) {
    std::string folder = files.resolve(outboundFolder(settings));
    if (folder.empty()) folder = "./";
    const std::string base = lowerCased(settings.networkId + "b01" + nodeHex(nodeNumber));
    std::vector<std::string> found;
    for (const platform::FolderEntry& entry : files.list(folder)) {
        const std::string& name = entry.name;
        const std::string lower = lowerCased(name);
        // As on DOS, NAME.* also names NAME without an extension.
        const bool ours = lower == base || (lower.size() > base.size() && lower.compare(0, base.size(), base) == 0 &&
                                            lower[base.size()] == '.');
        if (ours && entry.kind == platform::FileFacts::Kind::regular) found.push_back(folder + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> waitingFiles(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber) {
    const platform::FileFacts nodeList = files.facts(files.resolve(nodeListPath(settings)));
    std::vector<std::string> waiting;
    for (const std::string& file : outboundFiles(files, settings, nodeNumber)) {
        if (!platform::sameFile(files.facts(file), nodeList)) waiting.push_back(file);
    }
    return waiting;
}

std::optional<int16_t> accountNode(const std::string& nodeText) {
    try {
        if (dropfiles::startsWithNumber(nodeText)) return dropfiles::numberToInt16(nodeText);
    } catch (const platform::Failure&) {
    }
    return std::nullopt;
}

std::vector<std::string> sendCommand(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber) {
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
    for (const std::string& file : outboundFiles(files, settings, nodeNumber)) words.push_back(file);
    const std::string nodeList = files.resolve(nodeListPath(settings));
    if (files.facts(nodeList).isRegular()) words.push_back(nodeList);
    return words;
}

namespace {

// A name that a driver's log may not give back as it is: a line break could
// end its record there and begin a forged one, and "%" with two hex digits
// reads back as another byte. A driver that escapes names, as dsz does, is
// safe from both; one that does not is not, and the door cannot tell them
// apart.
bool loggedSafely(const std::string& path) {
    if (path.find_first_of("\r\n") != std::string::npos) return false;
    for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', at + 1)) {
        if (at + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[at + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[at + 2]))) {
            return false;
        }
    }
    return true;
}

// A path as the driver's log names it: whole, from the root.
std::string wholePath(platform::FileSystem& files, const std::string& path) {
    return std::filesystem::path(files.absolute(path)).lexically_normal().string();
}

// The door's own "del" of the node's outbound files, of those it offered:
// only those the driver confirms as sent, by a record that names the file
// by its whole path; without a log, all of them only after a clean exit. A
// file whose name the log could not carry safely is never one of them.
// What stays behind goes into `result`.
void deleteSentOutboundFiles(platform::FileSystem& files, SendResult& result) {
    const DriverRun& run = result.run;
    for (const std::string& file : result.offered) {
        if (!files.facts(file).exists()) continue;
        if (!loggedSafely(file)) {
            result.keptForItsName.push_back(file);
            continue;
        }
        bool sent = false;
        if (run.log) {
            const std::string whole = wholePath(files, file);
            for (const TransferLogEntry& entry : *run.log) sent = sent || (wentWhole(entry) && entry.path == whole);
        } else {
            sent = run.exitStatus == 0;
        }
        if (!sent) {
            result.kept.push_back(file);
        } else if (!files.remove(file)) {
            result.sentButKept.push_back(file);
        } else {
            result.deleted.push_back(file);
        }
    }
}

}  // namespace

std::optional<std::string> callingNodeOf(const DoorSettings& settings) {
    if (!settings.accountFound) return std::nullopt;
    return vantry::trimmed(settings.accountNodeText);
}

bool ensureInDirectory(platform::FileSystem& files) {
    if (files.facts(files.resolve("IN")).isFolder()) return true;
    return files.makeFolder("IN") || files.facts("IN").isFolder();
}

std::optional<DriverRun> receiveBatch(vantry::Door& door, const DoorSettings& settings) {
    if (!ensureInDirectory(door.os.files)) {
        showDoorMessage(door, "Cannot make the IN directory, nothing can be received.");
        return std::nullopt;
    }
    showDoorMessage(door, "");
    showDoorMessage(door, "Send Now!!!!");
    return runDriver(door, receiveCommand(settings), {{"TOLVEX_NODE", callingNodeOf(settings)}});
}

bool loadNodeNumber(vantry::Door& door, const DoorSettings& settings) {
    // A number beyond 16 bits is nobody's node: refused, not reported as a
    // failure of the session.
    bool number = false;
    const bool read = vantry::attempt(door, [&] {
        number = dropfiles::startsWithNumber(settings.accountNodeText);
        if (number) door.session.nodeNumber = dropfiles::numberToInt16(settings.accountNodeText);
    });
    return read && number;
}

SendResult sendBatch(vantry::Door& door, const DoorSettings& settings) {
    const int16_t node = door.session.nodeNumber;
    SendResult result;
    platform::FileSystem& files = door.os.files;
    result.offered = waitingFiles(files, settings, node);
    result.run = runDriver(door, sendCommand(files, settings, node));
    deleteSentOutboundFiles(files, result);
    // The sysop's to mend; the caller is not told the BBS's paths.
    for (const std::string& file : result.sentButKept) {
        door.os.console.print("Sent, but cannot be deleted: " + vantry::withVisibleControls(file) + "\r\n");
    }
    return result;
}

}  // namespace tolvex
