#pragma once
// The file exchange through the protocol driver: the caller's files into IN,
// the node's waiting files and the node list out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvex/protocol_driver.h"
#include "session/session.h"

namespace tolvex {

// The door's own settings, held for the whole session.
struct DoorSettings {
    std::string portText{};         // comPort as decimal text with one leading blank
    std::string networkId{};        // first part of outbound names, node list extension
    std::string outboundDir{};      // prefix of the outbound names
    std::string accountName{};      // the matched account record
    std::string accountNodeText{};
    bool accountFound = false;      // a record of the account file has the caller's name
};

std::string nodeHex(int16_t nodeNumber);

// The driver's command lines, as the door forms them, word by word: a blank
// in the network id or the outbound folder stays inside its word.
std::vector<std::string> receiveCommand(const DoorSettings& settings);
std::vector<std::string> sendCommand(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber);

// outboundDir as a folder: with its trailing separator, also where the
// sysop wrote none.
std::string outboundFolder(const DoorSettings& settings);
std::string outboundPattern(const DoorSettings& settings, int16_t nodeNumber);
std::string nodeListPath(const DoorSettings& settings);
// The node's outbound files by their Linux paths, in name order: the
// folder, the network id and the node taken literally (a * or ? there
// matches only itself), any extension, letter case ignored.
std::vector<std::string> outboundFiles(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber);

// The node's outbound files that a send offers as its mail: outboundFiles
// without the node list, which may be among them.
std::vector<std::string> waitingFiles(platform::FileSystem& files, const DoorSettings& settings, int16_t nodeNumber);

// The node an account's number names, as loadNodeNumber reads it; nothing
// for a text that holds no number that fits 16 bits.
std::optional<int16_t> accountNode(const std::string& nodeText);

// IN (and in: on this system one folder, found whatever its letter case)
// exists afterwards; false when it could not be made.
bool ensureInDirectory(platform::FileSystem& files);

// The calling node the driver is told of for its receive (TOLVEX_NODE), so
// that it keeps pieces and a history for that node: the account's node as
// "tolvex.dat" gives it; nothing without an account.
std::optional<std::string> callingNodeOf(const DoorSettings& settings);

// The driver's run; nothing when IN could not be made and nothing ran.
std::optional<DriverRun> receiveBatch(vantry::Door& door, const DoorSettings& settings);
// Sets nodeNumber from accountNodeText by the leading-number rule. False,
// with nodeNumber untouched, when the text holds no number or one that does
// not fit 16 bits: no node's files may be sent on a guess.
bool loadNodeNumber(vantry::Door& door, const DoorSettings& settings);
// What became of the node's outbound files.
struct SendResult {
    DriverRun run{};
    // The node's outbound files the driver did not confirm as sent: they
    // wait for the next call.
    std::vector<std::string> kept{};
    // Files the driver confirmed as sent that could not be deleted (the
    // door's user may not delete in the outbound folder): they are offered
    // again at the next call. Each is named on the console.
    std::vector<std::string> sentButKept{};
    // The node's outbound files the driver confirmed as sent, deleted.
    std::vector<std::string> deleted{};
    // Files whose names a driver's log could not carry safely: sent, but
    // never deleted on a record that such a name could have forged.
    std::vector<std::string> keptForItsName{};
    // The node's outbound files as they were when the send began: what the
    // door offered, and all it may delete.
    std::vector<std::string> offered{};
};

// Sends the node's outbound files and the node list, then deletes those
// outbound files that went across.
SendResult sendBatch(vantry::Door& door, const DoorSettings& settings);

}  // namespace tolvex
