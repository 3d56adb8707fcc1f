#pragma once
// Screen utilities: clearing both screens, clearing to the end of a line,
// saving the local screen, large letters, the local backspace, and PC text
// attributes.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "session/session.h"

namespace display {

// Clears both screens to `background`, normalised first (8-15 lose 8, 16-23
// lose 16, 24-31 lose 24, above 31 becomes 0); gives the normalised one.
int16_t clearScreen(vantry::Door& door, int16_t background);
void clearToEndOfLine(vantry::Door& door, int16_t row, int16_t column, int16_t background);
// A copy of the local screen model.
platform::ScreenCells saveScreen(vantry::Door& door);
// 8 x 8 letters of `fillText`'s first character (a full block when empty).
void drawBigLetters(vantry::Door& door, const std::string& text, const std::string& fillText, int row, int column,
                    int attribute);

// A 1-based place on the screen.
struct ScreenPlace {
    int16_t row = 1;
    int16_t column = 1;
};
// Blanks the cell left of the local cursor and gives where that cell is.
ScreenPlace localBackspace(vantry::Door& door);

// The two colours of a PC text attribute: a foreground of 16 or more blinks.
struct AttributeColours {
    int foreground = 0;
    int background = 0;
    bool operator==(const AttributeColours&) const = default;
};
int makeAttribute(int foreground, int background);
AttributeColours splitAttribute(int attribute);

}  // namespace display
