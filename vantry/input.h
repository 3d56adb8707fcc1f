#pragma once
// The input engine: the one way anything typed reaches the door, and the
// door's heartbeat while it waits (time limits, status refresh, carrier,
// sysop keys). The result is left in inputResult.
#include <cstdint>
#include <string>
#include <string_view>

#include "vantry/door.h"

namespace vantry {

void readInput(Door& door, int16_t maxLength, int32_t timeoutSeconds, int16_t echoForeground,
               int16_t echoBackground, int16_t returnAtLimit, std::string_view prompt, int16_t promptForeground,
               int16_t promptBackground, int16_t promptRow, int16_t promptColumn, int16_t echoTyped);

// lastKeyCode from a key text: its first two characters (NUL-padded) as a
// little-endian 16-bit number.
void decodeKey(Door& door, const std::string& key);

}  // namespace vantry
