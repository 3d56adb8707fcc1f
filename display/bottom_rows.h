#pragma once
// What the status line and the help bar share: rows 24 and 25 are drawn
// with the cursor hidden and the whole screen as the window, then the
// session window of rows 1-23 and the output cursor come back.
#include <cstdint>
#include <string_view>

#include "session/session.h"

namespace display {

inline constexpr uint8_t barAttribute = 0x70;   // black on light grey
inline constexpr uint8_t nodeAttribute = 0x4E;  // yellow on red

// Cursor hidden, window rows 1-25, both rows blank in black on grey.
void beginBottomRows(vantry::Door& door);
// Window rows 1-23, colour 15 on 0, cursor back at the output cursor, shown.
void endBottomRows(vantry::Door& door);
// Cell writes from (row, column), cut at column 80; nothing right of it.
void putField(vantry::Door& door, int row, int column, std::string_view text, uint8_t attribute = barAttribute);
// The node number in columns 1 and 2 of row 24.
void putNodeNumber(vantry::Door& door);

}  // namespace display
