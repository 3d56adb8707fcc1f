#pragma once
// The input engine: the one way anything typed reaches the door, and the
// door's heartbeat while it waits (time limits, status refresh, carrier,
// sysop keys). The result is left in inputResult.
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.h"

namespace vantry {

// What one readInput call waits for and how it shows the prompt and the
// typing. By default: a line of any length, no time-out, an empty prompt in
// bright white at the output cursor, the typing shown in grey on black.
struct ReadInputArgs {
    int16_t maxLength = 0;         // 0: no limit
    int32_t timeoutSeconds = 0;    // 0: none; a negative count counts as positive
    int16_t echoForeground = 7;    // the typing's colours, also for a word moved by the wrap
    int16_t echoBackground = 0;
    bool returnAtLimit = true;     // the entry ends at maxLength; else a character past it rings the bell
    std::string_view prompt = "";  // colour codes in it are interpreted
    int16_t promptForeground = 15;
    int16_t promptBackground = 0;
    int16_t promptRow = 0;         // 0: keep cursorRow
    int16_t promptColumn = 0;      // 0: keep cursorCol
    bool echoTyped = true;         // what is typed is shown
};

void readInput(Door& door, const ReadInputArgs& args);

// lastKeyCode from a key text: its first two characters (NUL-padded) as a
// little-endian 16-bit number.
void decodeKey(Door& door, const std::string& key);

}  // namespace vantry
