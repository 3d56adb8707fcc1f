#pragma once
// Colour text output: every text the door shows goes through colourOutput,
// which sends the same bytes to the caller and to the local console and keeps
// the shared output cursor (cursorRow 1-23, cursorCol 1-80).
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.h"

namespace vantry {

// How and where colourOutput shows its text. By default: bright white on
// black at the output cursor, no blink, no bell, no line end, not centred,
// no case change, colour codes shown as they stand.
struct ColourOutputArgs {
    int16_t foreground = 15;   // 0-15
    int16_t background = 0;    // 0-7
    int16_t blink = 0;         // nonzero: the text blinks
    int16_t beep = 0;          // nonzero: a bell follows the text, for the caller only
    int16_t row = 0;           // 0: keep cursorRow
    int16_t column = 0;        // 0: keep cursorCol
    int16_t lineEndAfter = 0;  // nonzero: one line end follows the text
    int16_t centre = 0;        // exactly 1: centred on the 80-column line
    int16_t letterCase = 0;    // 1: upper case; -1: lower case; else unchanged
    int16_t colourCodes = 0;   // nonzero: embedded colour codes are interpreted
};

// letterCase 1 or -1 writes the converted text back into `text`.
void colourOutput(Door& door, std::string& text, const ColourOutputArgs& how);
// The same for a fixed text.
void colourOutput(Door& door, std::string_view text, const ColourOutputArgs& how);

// The two parts of the 10-byte colour sequence, honouring ansiRequested.
void colourSequence(const Session& session, int16_t foreground, int16_t background,
                    std::string& foregroundPart, std::string& backgroundPart);
// The whole sequence: foregroundPart + backgroundPart.
std::string colourSequence(const Session& session, int16_t foreground, int16_t background);

// Removes the colour-code modifier groups from a plain copy of a text.
void stripColourCodes(std::string& text, int16_t& start);

// Ends `count` lines on both sides and moves the output cursor.
void newLines(Door& door, int16_t count);

}  // namespace vantry
