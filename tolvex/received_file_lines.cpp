/*
 * Words one record of the driver's transfer log as lines for the session log. A piece that was
 * dropped is told first, then exactly one outcome: received whole, a duplicate, refused or failed.
 * A whole file may be followed by a line on the piece it resumed, a failed one by a line on the
 * piece kept.
 */
#include "tolvex/received_file_lines.h"

#include "tolvex/file_failure.h"
#include "tolvex/log_names.h"
#include "dsz_common/receive_store.h"

namespace tolvex {

namespace {

// Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A word not listed here falls through to the last sentence, about the CRC.
std::string droppedBecause(const std::string& word) {
    if (word == "size") return "the offer has another size";
    if (word == "time") return "the offer has another time";
    if (word == "notime") return "the offer has no time";
    if (word == "crc") return "its bytes differ from the sender's";
    return "the sender did not tell its CRC";
}

// Reasons other than the two tested for are told as a name the driver would not take.
std::string refusal(const TransferLogEntry& e) {
    if (e.reason == "minfree") {
        return std::to_string(e.freeKilobytes) + " KB free, floor " + std::to_string(e.floorKilobytes) + " KB";
    }
    if (e.reason == "toobig") return "4 GiB or more";
    return "the driver would not take its name";
}

}  // namespace

std::vector<LogEvent> receivedFileLines(const TransferLogEntry& e, const std::string& node, DriverStop stoppedBy) {
    std::vector<LogEvent> lines;
    const std::string sentAs = e.sentName.empty() ? "" : ", sent as " + loggedName(e.sentName);
    // The sender's own name goes first; the last part of the local path stands in when the record
    // has none.
    const std::string name = loggedName(e.sentName.empty() ? baseName(e.path) : e.sentName);
    const std::string size = std::to_string(e.announcedSize);
    // This stands apart from the outcome below, so a dropped piece is told whichever way the file
    // then went.
    if (e.droppedBytes > 0) {
        lines.push_back({'-', "piece dropped: " + name + " (" + std::to_string(e.droppedBytes) + " bytes, " +
                                  droppedBecause(e.droppedBecause) + ", " + node + ")"});
    }
    if (wentWhole(e)) {
        lines.push_back({'+', "rcvd: " + loggedName(e.path) + " (" + std::to_string(e.bytes) + ", " +
                                  std::to_string(e.charactersPerSecond) + " CPS, " + node + sentAs + ")"});
        if (e.resumedFrom > 0) {
            lines.push_back({'-', "piece resumed: " + loggedName(e.path) + " (" + std::to_string(e.resumedFrom) + " of " + size +
                                      " bytes came from the piece, " + node + ")"});
        }
    } else if (e.firstReceivedMs > 0) {
        // The earlier receipt is tested before the status, so a record with both a first time and
        // status 's' is a dupe, not a refusal.
        lines.push_back({'+', "dupe: " + name + " (" + std::to_string(e.bytes) + " bytes, " + node +
                                  ", first received " + utcText(e.firstReceivedMs) + ")"});
    } else if (e.status == 's') {
        lines.push_back({'?', "refused: " + name + " (" + size + " bytes, " + refusal(e) + ", " + node + ")"});
    } else {
        lines.push_back({'?', "rcvd failed: " + loggedName(e.path) + " (" + std::to_string(e.bytes) + ", " + failureOf(e, stoppedBy) +
                                  ", " + node + sentAs + ")"});
        if (e.keptBytes > 0) {
            lines.push_back({'-', "piece kept: " + name + " (" + std::to_string(e.keptBytes) + " of " + size +
                                      " bytes, " + node + ")"});
        }
    }
    return lines;
}

}  // namespace tolvex
