#pragma once
// The file exchange through the protocol driver: the caller's files into IN,
// the node's waiting files and the node list out.
#include <cstdint>
#include <string>

#include "vantry/door.h"

namespace tolvex {

// The door's own settings, held for the whole session.
struct DoorSettings {
    std::string portText;         // comPort as decimal text with one leading blank
    std::string networkId;        // first part of outbound names, node list extension
    std::string outboundDir;      // prefix of the outbound names
    std::string accountName;      // the matched account record
    std::string accountNodeText;
    int16_t accountFound = 0;     // 2 on a match
};

std::string nodeHex(int16_t nodeNumber);
void receiveBatch(vantry::Door& door, const DoorSettings& settings);
void loadNodeNumber(vantry::Door& door, const DoorSettings& settings);
void sendBatch(vantry::Door& door, const DoorSettings& settings);

}  // namespace tolvex
