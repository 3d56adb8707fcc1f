#pragma once
// Screen utilities: clearing both screens, clearing to the end of a line,
// saving the local screen, large letters, the local backspace, and PC text
// attributes.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "session/session.h"

namespace vantry {

// `background` is normalised in place (8-15 lose 8, 16-23 lose 16, 24-31
// lose 24, above 31 becomes 0).
void clearScreen(Door& door, int16_t& background);
void clearToEndOfLine(Door& door, int16_t row, int16_t column, int16_t background);
// Copies the local screen model (page and fast are accepted as on the PC).
void saveScreen(Door& door, platform::ScreenCells& screenBuffer, int16_t page, int16_t fast);
// 8 x 8 letters of `fillText`'s first character (a full block when empty).
void drawBigLetters(Door& door, const std::string& text, const std::string& fillText, int row, int column,
                    int attribute);
// Blanks the cell left of the local cursor; its 1-based row and column.
void localBackspace(Door& door, int16_t& rowOut, int16_t& colOut);

void makeAttribute(int foreground, int background, int& attributeOut);
void splitAttribute(int& foregroundOut, int& backgroundOut, int attribute);

}  // namespace vantry
