#pragma once
// The embedded colour codes: seven code characters, each a bright colour,
// and the "*" (normal intensity) and "%" (blink) modifiers that may stand
// before an opening code character.
#include <cstdint>
#include <string_view>

namespace display {

inline constexpr std::string_view colourCodeCharacters = "@^|{}~`";

// The bright colour of a code character; -1 for any other character.
int16_t colourOfCode(char c);

inline bool isColourCode(char c) { return colourOfCode(c) >= 0; }
inline bool isColourModifier(char c) { return c == '*' || c == '%'; }

}  // namespace display
