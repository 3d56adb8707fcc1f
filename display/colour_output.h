#pragma once
// Colour text output: every text the door shows goes through colourOutput,
// which sends the same bytes to the caller and to the local console and keeps
// the shared output cursor (cursorRow 1-23, cursorCol 1-80).
#include <cstdint>
#include <string>
#include <string_view>

#include "vantry/door.h"

namespace vantry {

// letterCase 1 or -1 writes the converted text back into `text`.
void colourOutput(Door& door, std::string& text, int16_t foreground, int16_t background, int16_t blink,
                  int16_t beep, int16_t row, int16_t column, int16_t lineEndAfter, int16_t centre,
                  int16_t letterCase, int16_t colourCodes);
// The same for a fixed text.
void colourOutput(Door& door, std::string_view text, int16_t foreground, int16_t background, int16_t blink,
                  int16_t beep, int16_t row, int16_t column, int16_t lineEndAfter, int16_t centre,
                  int16_t letterCase, int16_t colourCodes);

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
