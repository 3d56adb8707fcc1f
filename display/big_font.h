#pragma once
// The door's own 8 x 8 font for the large letters, codes 32 to 127.
#include <array>
#include <cstdint>

namespace display {

// Eight rows, top first; in each byte the leftmost cell is the most
// significant bit.
using BigGlyph = std::array<uint8_t, 8>;

inline constexpr int bigFontFirst = 32;
inline constexpr int bigFontLast = 127;

// The glyph of `code`; codes outside the font have no lit cell.
const BigGlyph& bigGlyph(uint8_t code);

}  // namespace display
