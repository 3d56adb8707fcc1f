#pragma once
// Colour text output: every text the door shows goes through colourOutput,
// which sends the same bytes to the caller and to the local console and keeps
// the shared output cursor (cursorRow 1-23, cursorCol 1-80).
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.h"

namespace display {

enum class LetterCase { asItStands, upper, lower };

// How and where colourOutput shows its text. By default: bright white on
// black at the output cursor, no blink, no bell, no line end, not centred,
// no case change, colour codes shown as they stand.
struct ColourOutputArgs {
    int16_t foreground = 15;    // 0-15
    int16_t background = 0;     // 0-7
    bool blink = false;
    bool beep = false;          // a bell follows the text, for the caller only
    int16_t row = 0;            // 0: keep cursorRow
    int16_t column = 0;         // 0: keep cursorCol
    bool lineEndAfter = false;  // one line end follows the text
    bool centre = false;        // on the 80-column line
    LetterCase letterCase = LetterCase::asItStands;
    bool colourCodes = false;   // embedded colour codes are interpreted
};

// A change of letter case is written back into `text`.
void colourOutput(vantry::Door& door, std::string& text, const ColourOutputArgs& how);
// The same for a fixed text.
void colourOutput(vantry::Door& door, std::string_view text, const ColourOutputArgs& how);

// The 10-byte colour sequence, honouring ansiRequested.
std::string colourSequence(const vantry::Session& session, int16_t foreground, int16_t background);

// Removes the colour-code modifier groups from a plain copy of a text, from
// its 1-based position `start` on.
void stripColourCodes(std::string& text, int16_t start);

// Ends `count` lines on both sides and moves the output cursor.
void newLines(vantry::Door& door, int16_t count);

}  // namespace display
