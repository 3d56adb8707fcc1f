#pragma once
// Numbers as the status line writes them: through a picture mask, or in
// the plain form with a sign position and a trailing blank.
#include <cstdint>
#include <string>
#include <string_view>

namespace display {

// Each "#" of `mask` is one digit position; the number is right-aligned,
// unused leading positions are blanks, and a "," shows only with a digit to
// its left. A number too wide for the mask is written whole after a "%".
std::string maskedNumber(int32_t value, std::string_view mask);

// A blank (or the minus sign), the digits and one trailing blank.
std::string plainNumber(int32_t value);

}  // namespace display
